// The last chance as drawn under SDL's offscreen driver: its popup over the board (panel, title,
// the green Continue with its turning icon, No thanks), the letter box while the player picks a
// piece (black bars over the top and the bottom, the board open between them) and gone again
// once the fresh One has come; and the HUD clear of the house banner at the bottom.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/ad_content.h"
#include "content/desktop_game.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "presentation/letter_box.h"
#include "services/ad_manager.h"
#include "ui/popup_last_chance.h"
#include "support/scratch_dir.h"

using namespace zumbly;

namespace {
engine::Pixel At(engine::SdlBackend& sdl, const engine::Rect& r, float u, float v) {
  return sdl.ReadPixel(static_cast<int>(r.x + u * r.width), static_cast<int>(r.y + v * r.height));
}
std::string Rgb(engine::Pixel p) { return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b); }
bool Black(engine::Pixel p) { return p.r < 8 && p.g < 8 && p.b < 8; }
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
}  // namespace

TEST(LastChancePicture, ThePopupShowsItsPanelContinueAndNoThanks) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 2;
  o.drops = 3;
  o.open = "PopupLastChance";
  o.path = test::PicturePath("last_chance_popup.png");
  std::string why;
  bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
    PopupLastChance* p = scene.popups.lastChance;
    ASSERT_TRUE(p->IsOpen());
    EXPECT_TRUE(p->ButtonsReady()) << "a second has passed";
    // Continue: its green plate left of the label; No thanks: grey.
    engine::Rect cont = p->continueButton->GetComponent<engine::RectTransform>()->ScreenRect();
    engine::Pixel green = At(sdl, cont, 0.85f, 0.3f);
    EXPECT_TRUE(green.g > 150 && green.g > green.r + 30 && green.g > green.b + 30) << Rgb(green);
    engine::Rect no = p->noThanksButton->GetComponent<engine::RectTransform>()->ScreenRect();
    engine::Pixel grey = At(sdl, no, 0.1f, 0.3f);
    EXPECT_TRUE(grey.r > 130 && std::abs(grey.r - grey.b) < 30 && std::abs(grey.r - grey.g) < 30) << Rgb(grey);
    // The turning ring on Continue: warm orange somewhere on its circle.
    engine::Rect icon = p->continueIcon->rectTransform()->ScreenRect();
    int warm = 0;
    for (int i = 0; i < 36; ++i) {
      float a = static_cast<float>(i) * 10.0f * engine::kDeg2Rad;
      engine::Pixel q = At(sdl, icon, 0.5f + 0.36f * std::cos(a), 0.5f + 0.36f * std::sin(a));
      warm += q.r > 200 && q.g > 110 && q.b < 120;
    }
    EXPECT_GE(warm, 6);
    // The streak shows only on the button: never beside it over the panel.
    engine::Rect streak = p->lightEffect->ScreenRect();
    auto* streakImage = p->lightEffect->GetComponent<engine::Image>();
    if (streak.x < cont.x || streak.x + streak.width > cont.x + cont.width) {
      EXPECT_EQ(streakImage->color.a, 0.0f);
    }
  });
  ASSERT_TRUE(ran) << why;
}

TEST(LastChancePicture, TheLetterBoxClosesWhileAPieceIsPickedAndOpensAfter) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 2;
  o.drops = 4;
  o.ads = HouseAdFill::Fill;
  o.drawEveryFrame = true;
  enum class Step { Lose, Offer, Ad, Picking, Replacing, Done } step = Step::Lose;
  int stepFrame = 0;
  bool sawBars = false, boardOpen = false, barsGone = false, barsOverHud = false;
  Fruit* picked = nullptr;
  std::vector<GameManager::BoardInput> feed;
  o.eachFrame = [&](engine::SdlBackend& sdl, const DesktopScene& scene, int frame) {
    GameManager* gm = scene.board.controller;
    PopupLastChance* offer = scene.popups.lastChance;
    LetterBox* box = scene.popups.letterBox;
    if (frame > 6000) return false;
    switch (step) {
      case Step::Lose:
        if (gm->dropCount() < 4 || frame < 200) return true;
        gm->SetBoardInputFeed([&feed] { return std::exchange(feed, {}); });
        gm->LoseGame();
        step = Step::Offer;
        return true;
      case Step::Offer:
        if (!offer->IsOpen() || !offer->ButtonsReady()) return true;
        offer->continueButton->Press();
        step = Step::Ad;
        return true;
      case Step::Ad:
        if (!gm->DuringLastChance() || !box->IsIn()) return true;
        step = Step::Picking;
        stepFrame = frame;
        return true;
      case Step::Picking: {
        if (frame < stepFrame + 5) return true;
        sdl.SaveScreenshot(test::PicturePath("last_chance_letterbox.png"));
        // Black bars over the top and the bottom of the window; the board between them.
        engine::Rect top = box->top->ScreenRect(), bottom = box->bottom->ScreenRect();
        sawBars = top.height > 60 && bottom.height > 60 && Black(At(sdl, top, 0.5f, 0.5f)) &&
                  Black(At(sdl, bottom, 0.3f, 0.5f)) && Black(At(sdl, top, 0.02f, 0.95f));
        engine::Vector3 mid = scene.board.camera->WorldToScreenPoint({0, -1, 0});
        boardOpen = !Black(sdl.ReadPixel(static_cast<int>(mid.x), static_cast<int>(mid.y)));
        // The score is covered: the bars lie over the HUD.
        engine::Rect score = scene.scoreText->rectTransform()->ScreenRect();
        barsOverHud = Overlap(top, score) && Black(At(sdl, score, 0.5f, 0.5f));
        // Tap the lowest piece on the board.
        for (Fruit* f : Fruit::ActivatedFruits())
          if (f != gm->CurrentFruit() && (!picked || f->transform()->position().y < picked->transform()->position().y)) picked = f;
        if (!picked) return false;
        engine::Vector3 at = scene.board.camera->WorldToScreenPoint(picked->transform()->position());
        feed.push_back({GameManager::BoardInput::Kind::LastChancePick, {at.x, at.y}});
        step = Step::Replacing;
        stepFrame = frame;
        return true;
      }
      case Step::Replacing:
        if (frame == stepFrame + 40) sdl.SaveScreenshot(test::PicturePath("last_chance_blanching.png"));
        if (gm->LastChanceSequenceFlag()) return true;
        step = Step::Done;
        stepFrame = frame;
        return true;
      case Step::Done: {
        engine::Rect top = box->top->ScreenRect();
        barsGone = !box->top->gameObject()->activeInHierarchy() && !box->bottom->gameObject()->activeInHierarchy() &&
                   !Black(sdl.ReadPixel(sdl.width() / 2, sdl.height() - 20)) && top.height == 0;
        sdl.SaveScreenshot(test::PicturePath("last_chance_after.png"));
        return false;
      }
    }
    return false;
  };
  std::string why;
  ASSERT_TRUE(RunScreenshot(o, &why)) << why;
  EXPECT_EQ(step, Step::Done);
  EXPECT_TRUE(sawBars);
  EXPECT_TRUE(boardOpen);
  EXPECT_TRUE(barsOverHud);
  EXPECT_TRUE(barsGone);
}

TEST(LastChancePicture, NoHudBlockLiesUnderTheBanner) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const std::pair<int, int> shapes[] = {{540, 960}, {720, 1280}, {900, 900}};
  for (auto [w, h] : shapes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ScreenshotOptions o;
    o.seed = 2;
    o.drops = 2;
    o.width = w;
    o.height = h;
    o.ads = HouseAdFill::Fill;
    std::string why;
    bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
      HouseAdScreen* s = AdManager::Instance()->gameObject()->GetComponent<HouseAdScreen>();
      ASSERT_TRUE(s->banner->activeInHierarchy());
      const engine::Rect banner = s->banner->GetComponent<engine::RectTransform>()->ScreenRect();
      EXPECT_NEAR(s->BannerTopPixels(), banner.y + banner.height, 0.5f);
      for (engine::RectTransform* block : scene.hud.blocks) {
        const engine::Rect r = block->ScreenRect();
        EXPECT_FALSE(Overlap(r, banner)) << block->gameObject()->name() << " reaches down to " << r.y << ", the banner up to "
                                         << banner.y + banner.height;
        EXPECT_GE(r.y, 0) << block->gameObject()->name() << " stays on screen";
      }
      // The banner is drawn, over the HUD it no longer hides: its blue left end under the badge.
      for (float v : {0.15f, 0.45f}) {
        engine::Pixel left = At(sdl, banner, 0.04f, v);
        EXPECT_TRUE(left.b > 180 && left.r < 160) << Rgb(left);
      }
    });
    ASSERT_TRUE(ran) << why;
  }
}

// A game left at the last-chance question comes back at it, paused from its first frame: the
// next piece's frame still shows the next piece, whole, as it did before the game was left.
TEST(LastChancePicture, ABoardRestoredAtTheQuestionShowsTheNextPiece) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  test::ScratchDir dir("restored_question");
  ScreenshotOptions o;
  o.seed = 2;
  o.drops = 3;
  o.open = "PopupLastChance";
  o.dataDir = dir.path().string();
  std::string why;
  engine::Vector3 shown{};
  ASSERT_TRUE(RunScreenshot(o, &why, [&](engine::SdlBackend&, const DesktopScene& scene) {
    shown = scene.next->transform()->localScale();
  })) << why;
  EXPECT_EQ(shown.x, 1.0f) << "before it was left";
  o.drops = 0;
  o.open.clear();
  o.path = test::PicturePath("last_chance_restored.png");
  ASSERT_TRUE(RunScreenshot(o, &why, [&](engine::SdlBackend&, const DesktopScene& scene) {
    ASSERT_TRUE(scene.popups.lastChance->IsOpen()) << "the question is asked again";
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    const engine::Vector3 s = scene.next->transform()->localScale();
    EXPECT_EQ(s.x, 1.0f);
    EXPECT_EQ(s.y, 1.0f);
    EXPECT_TRUE(scene.next->isActiveAndEnabled());
  })) << why;
}
