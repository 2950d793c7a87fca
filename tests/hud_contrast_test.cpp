// The HUD's texts stay readable at a glance: every label's colour keeps a contrast ratio of at
// least 4.5 : 1 (relative luminance, (L1 + 0.05) / (L2 + 0.05)) against every pixel behind its
// glyphs, at the window shapes the HUD is laid out for. What is behind a glyph is read from the
// same frame drawn again with the labels emptied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/desktop_game.h"
#include "engine/engine.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"

namespace zumbly {
namespace {

// Turns an sRGB channel in 0..1 into linear light, since the weights in Luminance hold for linear
// values only: 0.5 becomes about 0.214.
double Channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(double r, double g, double b) { return 0.2126 * Channel(r) + 0.7152 * Channel(g) + 0.0722 * Channel(b); }
// The order of the arguments does not matter; equal luminances give 1, and white on black gives
// 1.05 / 0.05 = 21.
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

TEST(HudContrast, EveryLabelStandsOutFromWhatIsBehindIt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  struct Shape {
    int w, h;
  };
  for (Shape shape : {Shape{540, 960}, Shape{400, 960}, Shape{1280, 960}}) {
    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
    ScreenshotOptions o;
    o.seed = 3;
    o.drops = 6;
    o.width = shape.w;
    o.height = shape.h;
    std::string why;
    bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
      const std::vector<engine::Text*>& labels = scene.hud.labels;
      ASSERT_EQ(labels.size(), 5u);
      std::vector<std::vector<engine::Pixel>> withText;
      std::vector<engine::Rect> rects;
      for (engine::Text* t : labels) {
        const engine::Rect r = t->rectTransform()->ScreenRect();
        rects.push_back(r);
        std::vector<engine::Pixel>& px = withText.emplace_back();
        // Clipped to the window, as a label may reach past it. The second pass must walk the same
        // bounds in the same order, because its k counts through this list.
        for (int y = std::max(0, int(r.y)); y < std::min(sdl.height(), int(r.y + r.height)); ++y)
          for (int x = std::max(0, int(r.x)); x < std::min(sdl.width(), int(r.x + r.width)); ++x)
            px.push_back(sdl.ReadPixel(x, y));
      }
      std::vector<std::string> texts;
      for (engine::Text* t : labels) {
        texts.push_back(t->text);
        t->SetText("");
      }
      // Draws again without stepping the game, so the two pictures differ by the labels alone.
      // ReadPixel shows the emptied frame from here on.
      engine::Engine::Current()->backend()->Render();
      for (size_t i = 0; i < labels.size(); ++i) {
        const engine::Text& t = *labels[i];
        const engine::Rect r = rects[i];
        const double ink = Luminance(t.color.r, t.color.g, t.color.b);
        // Above the highest possible ratio of 21, so the first glyph pixel replaces it. With no
        // glyph pixel it would stay 100 and pass, which is why glyphPixels is checked too.
        double worst = 100;
        int glyphPixels = 0;
        size_t k = 0;
        for (int y = std::max(0, int(r.y)); y < std::min(sdl.height(), int(r.y + r.height)); ++y)
          for (int x = std::max(0, int(r.x)); x < std::min(sdl.width(), int(r.x + r.width)); ++x, ++k) {
            const engine::Pixel behind = sdl.ReadPixel(x, y), drawn = withText[i][k];
            // A pixel belongs to a glyph when some channel moved by 24 or more: 200 behind and 180
            // drawn is skipped, 200 and 170 counts. The ratio then uses the label's full colour,
            // so the blended edges of glyphs do not lower it.
            if (std::max({std::abs(drawn.r - behind.r), std::abs(drawn.g - behind.g), std::abs(drawn.b - behind.b)}) < 24)
              continue;
            ++glyphPixels;
            worst = std::min(worst, Contrast(ink, Luminance(behind.r / 255.0, behind.g / 255.0, behind.b / 255.0)));
          }
        EXPECT_GT(glyphPixels, 20) << t.gameObject()->name() << " \"" << texts[i] << "\" drew nothing";
        EXPECT_GE(worst, 4.5) << t.gameObject()->name() << " \"" << texts[i] << "\"";
      }
      for (size_t i = 0; i < labels.size(); ++i) labels[i]->SetText(texts[i]);
    });
    EXPECT_TRUE(ran) << why;
  }
}

}  // namespace
}  // namespace zumbly
