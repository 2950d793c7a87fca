// The desktop frame under SDL's offscreen driver: after a known bot game, each resting piece is
// drawn in its kind's colour where the camera puts its centre, and the score label has ink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/art.h"
#include "content/desktop_game.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "support/scratch_dir.h"

using namespace zumbly;

namespace {
bool Near(engine::Pixel p, Rgba8 c, int tolerance) {
  return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance;
}
}  // namespace

TEST(DesktopFrame, PiecesShowTheirKindColourAndTheScoreHasInk) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The picture is read back, so it goes to this test's own folder, not one another run shares.
  zumbly::test::ScratchDir scratch;
  std::filesystem::path png = scratch / "desktop.png";
  ScreenshotOptions o;
  o.path = png.string();
  o.seed = 1;
  o.drops = 15;
  int checked = 0, matched = 0, inkPixels = 0;
  std::string scoreLabel;
  int drops = 0;
  std::string why;
  bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
    EXPECT_EQ(sdl.width(), 540);
    EXPECT_EQ(sdl.height(), 960);
    drops = scene.board.controller->dropCount();
    for (Fruit* f : Fruit::ActivatedFruits()) {
      // A patch round the centre, not one pixel: the face's eyes and mouth and the body's shine
      // sit on it, but most of it is the bare body.
      engine::Vector3 c = f->transform()->position();
      engine::Vector3 s = scene.board.camera->WorldToScreenPoint(c);
      float radius = scene.board.camera->WorldToScreenPoint({c.x + f->transform()->lossyScale().x, c.y, 0}).x - s.x;
      Rgba8 want = KindColor(static_cast<int>(f->Kind()));
      int hits = 0, samples = 0;
      for (int j = -3; j <= 3; ++j)
        for (int i = -3; i <= 3; ++i, ++samples) {
          float dx = radius * 0.4f * i / 3, dy = radius * 0.4f * j / 3;
          if (Near(sdl.ReadPixel(static_cast<int>(s.x + dx), static_cast<int>(s.y + dy)), want, 10)) ++hits;
        }
      ++checked;
      if (hits * 10 >= samples * 6) ++matched;
      else
        ADD_FAILURE() << "kind " << static_cast<int>(f->Kind()) << " at (" << s.x << ", " << s.y << "), radius " << radius
                      << " px: " << hits << " of " << samples << " samples in its colour";
    }
    scoreLabel = scene.scoreText->text;
    engine::Rect r = scene.scoreText->rectTransform()->ScreenRect();
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        engine::Pixel p = sdl.ReadPixel(x, y);
        if (p.r < 120 && p.g < 90 && p.b < 70) ++inkPixels;  // the label's dark brown, not the pale sky
      }
  });
  ASSERT_TRUE(ran) << why;
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_EQ(drops, 15);
  EXPECT_GE(checked, 4);
  EXPECT_EQ(matched, checked);
  EXPECT_NE(scoreLabel, "0");  // 15 drops of seed 1 make merges
  EXPECT_GT(inkPixels, 200);
}
