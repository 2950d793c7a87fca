// The house ads as drawn under SDL's offscreen driver: the banner at the bottom of the board,
// and the full-screen card (veil, picture, "Ad" badge, countdown; the close button once the
// countdown has run out) over the board and its popups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "content/ad_content.h"
#include "content/desktop_game.h"
#include "engine/engine.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"
#include "services/ad_manager.h"
#include "support/scratch_dir.h"

using namespace zumbly;

namespace {
engine::Pixel At(engine::SdlBackend& sdl, const engine::Rect& r, float u, float v) {
  return sdl.ReadPixel(static_cast<int>(r.x + u * r.width), static_cast<int>(r.y + v * r.height));
}
HouseAdScreen* Screen() { return AdManager::Instance()->gameObject()->GetComponent<HouseAdScreen>(); }
}  // namespace

TEST(AdPicture, TheBannerSitsAtTheBottomOfTheBoard) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 2;
  o.drops = 2;
  o.ads = HouseAdFill::Fill;
  o.path = test::PicturePath("ad_banner.png");
  std::string why;
  bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene&) {
    HouseAdScreen* s = Screen();
    ASSERT_TRUE(s->banner->activeInHierarchy());
    engine::Rect r = s->banner->GetComponent<engine::RectTransform>()->ScreenRect();
    EXPECT_NEAR(r.y, 0, 1);                           // on the bottom edge
    EXPECT_NEAR(r.x + r.width / 2, sdl.width() / 2.0f, 1);  // centred
    EXPECT_NEAR(r.width / r.height, 320.0f / 50.0f, 0.05f);
    // The creative's blue left end and its orange play pill on the right.
    engine::Pixel left = At(sdl, r, 0.05f, 0.5f);
    EXPECT_TRUE(left.b > 200 && left.r < 140) << int(left.r) << "," << int(left.g) << "," << int(left.b);
    engine::Pixel pill = At(sdl, r, 0.80f, 0.5f);
    EXPECT_TRUE(pill.r > 220 && pill.g > 100 && pill.b < 90) << int(pill.r) << "," << int(pill.g) << "," << int(pill.b);
    // The card is not up.
    EXPECT_FALSE(s->card->activeInHierarchy());
  });
  ASSERT_TRUE(ran) << why;
}

TEST(AdPicture, TheRewardedCardCoversTheBoardWithItsBadgeAndCountdown) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  for (bool runOut : {false, true}) {
    ScreenshotOptions o;
    o.seed = 2;
    o.drops = 1;
    o.ads = HouseAdFill::Fill;
    o.drawEveryFrame = true;
    o.adsCloseThemselves = false;
    o.path = test::PicturePath(runOut ? "ad_card_closable.png" : "ad_card.png");
    // A rewarded ad asked for two seconds in; the picture is taken 3 s (or 12 s) after it shows.
    double shownAt = -1;
    o.eachFrame = [&](engine::SdlBackend&, const DesktopScene&, int frame) {
      AdManager* m = AdManager::Instance();
      if (frame == 120) m->ShowRewardedAd();
      HouseAds* ads = static_cast<HouseAds*>(m->Mediation());
      if (shownAt < 0 && ads->Current()) shownAt = frame;
      return !(shownAt >= 0 && frame >= shownAt + (runOut ? 12 : 3) * 60);
    };
    std::string why;
    bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene&) {
      HouseAdScreen* s = Screen();
      ASSERT_TRUE(s->card->activeInHierarchy());
      EXPECT_EQ(s->cardPicture->sprite, s->rewardedPicture);
      // The veil is dark at the window's edge, the picture bright in the middle.
      engine::Pixel edge = sdl.ReadPixel(2, sdl.height() / 2);
      EXPECT_TRUE(edge.r < 40 && edge.g < 40 && edge.b < 50) << int(edge.r) << "," << int(edge.g) << "," << int(edge.b);
      engine::Rect pic = s->cardPicture->rectTransform()->ScreenRect();
      engine::Pixel sky = At(sdl, pic, 0.5f, 0.93f);
      EXPECT_TRUE(sky.r > 90 && sky.b > 150) << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
      // The yellow "Ad" badge top left.
      engine::Rect badge = s->badge->GetComponent<engine::RectTransform>()->ScreenRect();
      engine::Pixel yellow = At(sdl, badge, 0.12f, 0.5f);
      EXPECT_TRUE(yellow.r > 220 && yellow.g > 170 && yellow.b < 80) << int(yellow.r) << "," << int(yellow.g) << "," << int(yellow.b);
      if (!runOut) {
        EXPECT_TRUE(s->countdown->activeInHierarchy());
        EXPECT_FALSE(s->closeButton->gameObject()->activeInHierarchy());
        EXPECT_EQ(s->countdownText->text, "7");
        engine::Rect ring = s->countdown->GetComponent<engine::RectTransform>()->ScreenRect();
        int white = 0;
        for (int y = 0; y < 20; ++y)
          for (int x = 0; x < 20; ++x) {
            engine::Pixel p = At(sdl, ring, 0.3f + x * 0.02f, 0.3f + y * 0.02f);
            white += p.r > 200 && p.g > 200 && p.b > 200;
          }
        EXPECT_GT(white, 10) << "the seconds are written in the ring";
      } else {
        EXPECT_FALSE(s->countdown->activeInHierarchy());
        ASSERT_TRUE(s->closeButton->gameObject()->activeInHierarchy());
        engine::Rect close = s->closeButton->GetComponent<engine::RectTransform>()->ScreenRect();
        engine::Pixel plate = At(sdl, close, 0.2f, 0.5f);
        EXPECT_TRUE(plate.r > 220 && plate.g > 220 && plate.b > 220) << int(plate.r) << "," << int(plate.g) << "," << int(plate.b);
        engine::Pixel cross = At(sdl, close, 0.5f, 0.5f);
        EXPECT_TRUE(cross.r < 90 && cross.g < 90) << int(cross.r) << "," << int(cross.g) << "," << int(cross.b);
      }
    });
    ASSERT_TRUE(ran) << why;
  }
}
