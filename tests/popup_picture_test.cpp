// The popups and coins as drawn under SDL's offscreen driver: the game-over popup after a bot
// game (its panel, the score's digits, the box's picture), and a shower of coins caught in flight
// between the merge point and the shop button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/desktop_game.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"
#include "game/coin.h"
#include "game/game_manager.h"
#include "game/in_game.h"
#include "presentation/tween.h"
#include "ui/popup_gameover.h"

using namespace zumbly;

namespace {
bool Near(engine::Pixel p, int r, int g, int b, int tolerance) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}
bool Dark(engine::Pixel p) { return p.r < 120 && p.g < 90 && p.b < 90; }

// The box's picture fills its frame: samples on a 9 x 9 grid that match the picture's own texel
// there (as a share of the samples; 0 with no picture).
float PictureDrawn(engine::SdlBackend& sdl, const PopupGameover& p) {
  const engine::Sprite* shot = p.screenshot();
  if (!shot || p.screenshotImage->sprite != shot) return 0;
  engine::Rect area = p.screenshotImage->rectTransform()->ScreenRect();
  const engine::Texture& t = *shot->texture;
  int samples = 0, matched = 0;
  for (int j = 1; j < 10; ++j)
    for (int i = 1; i < 10; ++i, ++samples) {
      float u = i / 10.0f, v = j / 10.0f;
      engine::Pixel drawn = sdl.ReadPixel(static_cast<int>(area.x + u * area.width), static_cast<int>(area.y + v * area.height));
      uint32_t texel = t.pixels[static_cast<size_t>((1.0f - v) * (t.height - 1)) * t.width + static_cast<size_t>(u * (t.width - 1))];
      if (Near(drawn, texel & 0xFF, (texel >> 8) & 0xFF, (texel >> 16) & 0xFF, 48)) ++matched;
    }
  return static_cast<float>(matched) / static_cast<float>(samples);
}
}  // namespace

TEST(PopupPicture, TheGameOverPopupShowsItsPanelTheSettledScoreAndTheBoxPicture) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 3;
  o.until = "game-over";
  std::string why;
  bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
    PopupGameover* p = scene.popups.gameover;
    ASSERT_TRUE(p->IsOpen());
    EXPECT_FALSE(p->rolling());
    EXPECT_EQ(p->scoreText->text, std::to_string(scene.board.controller->score->Value()));

    // The panel's cream face between the title and the score caption, and the rim at its edge.
    engine::Rect panel = p->tween->rectTransform->ScreenRect();
    engine::Pixel face = sdl.ReadPixel(static_cast<int>(panel.x + panel.width * 0.08f), static_cast<int>(panel.y + panel.height * 0.75f));
    EXPECT_TRUE(Near(face, 255, 248, 236, 14)) << int(face.r) << "," << int(face.g) << "," << int(face.b);
    engine::Pixel rim = sdl.ReadPixel(static_cast<int>(panel.x + panel.width * 0.025f), static_cast<int>(panel.y + panel.height * 0.5f));
    EXPECT_TRUE(rim.r > 150 && rim.g > 100 && rim.b < 190 && rim.r > rim.b + 40) << int(rim.r) << "," << int(rim.g) << "," << int(rim.b);

    // The score's digits are drawn in ink over the light behind them.
    engine::Rect score = p->scoreText->rectTransform()->ScreenRect();
    int ink = 0;
    for (int y = static_cast<int>(score.y); y < static_cast<int>(score.y + score.height); ++y)
      for (int x = static_cast<int>(score.x); x < static_cast<int>(score.x + score.width); ++x) ink += Dark(sdl.ReadPixel(x, y));
    EXPECT_GT(ink, 300 * static_cast<int>(p->scoreText->text.size()));

    EXPECT_GE(PictureDrawn(sdl, *p), 0.7f);
  });
  ASSERT_TRUE(ran) << why;
}

// Asked for over a game that has not ended, the popup's frame shows the box as it stands: the
// held piece and the landed ones, as the board scene draws them.
TEST(PopupPicture, TheGameOverPopupOverAGameNotEndedShowsTheBoxAsItStands) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 1;
  o.drops = 5;
  o.open = "PopupGameover";
  std::string why;
  bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
    PopupGameover* p = scene.popups.gameover;
    ASSERT_TRUE(p->IsOpen());
    EXPECT_FALSE(scene.board.controller->IsGameOver());
    ASSERT_NE(p->screenshot(), nullptr) << "an empty frame";
    const engine::Rect box = scene.board.controller->GetBoxArea();
    EXPECT_NEAR(p->screenshot()->rect.width, std::abs(box.width), 2.0f);
    EXPECT_NEAR(p->screenshot()->rect.height, std::abs(box.height), 2.0f);
    EXPECT_GE(PictureDrawn(sdl, *p), 0.7f);
  });
  ASSERT_TRUE(ran) << why;
}

TEST(PopupPicture, CoinsAreCaughtInFlightBetweenTheMergePointAndTheShopButton) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ScreenshotOptions o;
  o.seed = 1;
  o.drops = 1;
  o.drawEveryFrame = true;
  const engine::Vector3 merge{200, 560, 0};
  engine::Vector3 shop{};
  int checkedCoins = 0, goldCoins = 0, counterInk = 0;
  bool launched = false;
  o.eachFrame = [&](engine::SdlBackend& sdl, const DesktopScene& scene, int frame) {
    GameManager* gm = scene.board.controller;
    if (frame == 5) {
      shop = gm->inGame->LiveShopButtonPosition();
      for (int i = 0; i < 10; ++i) gm->CreateCoin(merge);
      launched = true;
      return true;
    }
    if (frame < 5 + 14) return true;
    // The coin counter is drawn glyph by glyph: its digit has ink where the label is.
    engine::Rect counter = gm->inGame->coinText->rectTransform()->ScreenRect();
    for (int y = static_cast<int>(counter.y); y < static_cast<int>(counter.y + counter.height); ++y)
      for (int x = static_cast<int>(counter.x); x < static_cast<int>(counter.x + counter.width); ++x)
        counterInk += Dark(sdl.ReadPixel(x, y));
    // About a quarter of a second after the launch: every coin is on its way, inside the region
    // the fan and the homing span, and drawn in gold where it is.
    std::vector<Coin*> coins;
    engine::Engine::Current()->FindObjectsOfType<Coin>(coins);
    const float left = std::min(merge.x, shop.x) - 160, right = std::max(merge.x, shop.x) + 160;
    const float bottom = std::min(merge.y, shop.y) - 200, top = std::max(merge.y, shop.y) + 60;
    for (Coin* c : coins) {
      if (!c->flying()) continue;
      ++checkedCoins;
      engine::Vector3 at = c->GetComponent<engine::RectTransform>()->ScreenPosition();
      EXPECT_GT(at.x, left);
      EXPECT_LT(at.x, right);
      EXPECT_GT(at.y, bottom);
      EXPECT_LT(at.y, top);
      float toShop = std::hypot(shop.x - at.x, shop.y - at.y), fromMerge = std::hypot(at.x - merge.x, at.y - merge.y);
      EXPECT_GT(fromMerge, 5.0f) << "it left the merge point";
      EXPECT_GT(toShop, 5.0f) << "it has not landed yet";
      int gold = 0;
      for (int dy = -6; dy <= 6; dy += 3)
        for (int dx = -6; dx <= 6; dx += 3) {
          engine::Pixel px = sdl.ReadPixel(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
          if (px.r > 190 && px.g > 120 && px.b < 140 && px.r > px.b + 90) ++gold;
        }
      if (gold >= 8) ++goldCoins;
    }
    return false;
  };
  std::string why;
  ASSERT_TRUE(RunScreenshot(o, &why)) << why;
  ASSERT_TRUE(launched);
  EXPECT_GE(checkedCoins, 8);
  EXPECT_GE(goldCoins, checkedCoins - 1);  // one may sit under another coin's rim
  EXPECT_GT(counterInk, 20);
}
