// The HUD and the letterbox at window shapes from a tall phone (1:2.4) to an old monitor (4:3):
// the bars round the board show the game's backdrop, and every HUD part stays inside the safe
// area, apart from the others, with its labels in dark ink on a light ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/desktop_game.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"
#include "support/scratch_dir.h"

using namespace zumbly;

namespace {
bool Light(engine::Pixel p) { return std::min({p.r, p.g, p.b}) > 150; }
bool Ink(engine::Pixel p) { return p.r < 120 && p.g < 90 && p.b < 70; }
bool Overlap(engine::Rect a, engine::Rect b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
}  // namespace

TEST(HudLayout, BackdropAndHudHoldFromTallToWideWindows) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  struct Shape {
    int w, h;
    const char* name;
  };
  for (Shape shape : {Shape{400, 960, "1x2.4"}, Shape{540, 960, "9x16"}, Shape{1280, 960, "4x3"}}) {
    SCOPED_TRACE(shape.name);
    ScreenshotOptions o;
    o.path = test::PicturePath(std::string("hud_") + shape.name + ".png");
    o.seed = 2;
    o.drops = 4;
    o.width = shape.w;
    o.height = shape.h;
    std::string why;
    bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
      ASSERT_EQ(sdl.width(), shape.w);
      ASSERT_EQ(sdl.height(), shape.h);
      // The letterbox: along every edge of the window, the backdrop's pale sky.
      int dark = 0, samples = 0;
      for (int i = 0; i <= 20; ++i) {
        int x = (sdl.width() - 1) * i / 20, y = (sdl.height() - 1) * i / 20;
        for (engine::Pixel p : {sdl.ReadPixel(0, y), sdl.ReadPixel(sdl.width() - 1, y), sdl.ReadPixel(x, 0),
                                sdl.ReadPixel(x, sdl.height() - 1), sdl.ReadPixel(2, y), sdl.ReadPixel(sdl.width() - 3, y)}) {
          ++samples;
          if (std::max({p.r, p.g, p.b}) < 90) ++dark;
        }
      }
      EXPECT_EQ(dark, 0) << dark << " of " << samples << " edge pixels are dark bars";

      // Every part inside the safe area, no two sharing a pixel.
      engine::Rect safe = engine::Screen::safeArea();
      const auto& blocks = scene.hud.blocks;
      ASSERT_GE(blocks.size(), 9u);
      for (size_t i = 0; i < blocks.size(); ++i) {
        engine::Rect r = blocks[i]->ScreenRect();
        std::string name = blocks[i]->gameObject()->name();
        EXPECT_GE(r.x, safe.x - 0.5f) << name;
        EXPECT_GE(r.y, safe.y - 0.5f) << name;
        EXPECT_LE(r.x + r.width, safe.x + safe.width + 0.5f) << name;
        EXPECT_LE(r.y + r.height, safe.y + safe.height + 0.5f) << name;
        for (size_t j = i + 1; j < blocks.size(); ++j)
          EXPECT_FALSE(Overlap(r, blocks[j]->ScreenRect())) << name << " overlaps " << blocks[j]->gameObject()->name();
      }

      // The score and best labels: dark ink, on light ground round it.
      for (engine::Text* label : {scene.scoreText, scene.maxScoreText}) {
        engine::Rect r = label->rectTransform()->ScreenRect();
        int ink = 0, light = 0, all = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
          for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x, ++all) {
            engine::Pixel p = sdl.ReadPixel(x, y);
            ink += Ink(p);
            light += Light(p);
          }
        EXPECT_GT(ink, 20) << label->gameObject()->name() << " '" << label->text << "' has no ink";
        EXPECT_GT(light * 2, all) << label->gameObject()->name() << " stands on a dark ground";
      }
    });
    ASSERT_TRUE(ran) << why;
  }
}
