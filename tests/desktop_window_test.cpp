// The desktop window: it opens at the largest 9:16 size that fits the display's usable area (or
// the size the player left it at, never bigger than that area), and shows its backdrop at once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/engine.h"
#include "engine/sdl_backend.h"

using engine::FitWindow;
using engine::WindowBorders;
using engine::WindowSize;

TEST(DesktopWindow, FitsTheUsableAreaLessDecorations) {
  struct Case {
    WindowSize usable;
    WindowBorders borders;
    WindowSize wanted;
    WindowSize fit;
  };
  const WindowBorders title{30, 0, 0, 0};
  const Case cases[] = {
      {{1366, 741}, title, {}, {399, 711}},          // a laptop with a panel: 540 x 960 would not fit
      {{1920, 1050}, title, {}, {573, 1020}},        // a full-HD desktop
      {{1080, 1890}, {30, 5, 5, 5}, {}, {1043, 1855}},  // a display turned upright
      {{1080, 2400}, {}, {}, {1080, 1920}},              // taller still: the width binds
      {{1366, 741}, title, {500, 700}, {500, 700}},  // the player's own size, when it fits
      {{1366, 741}, title, {800, 1000}, {568, 711}}, // too big: shrunk to fit, its shape kept
      {{1366, 741}, title, {2000, 300}, {1366, 480}},  // shrunk, then no lower than readable
      {{1366, 741}, title, {100, 100}, {270, 480}},  // too small to read: the smallest readable size
      {{200, 300}, {}, {}, {168, 300}},              // a tiny display gets what it has
  };
  for (const Case& c : cases) {
    WindowSize got = FitWindow(c.usable, c.borders, c.wanted, 9.0f / 16.0f);
    EXPECT_EQ(got, c.fit) << c.usable.width << "x" << c.usable.height << " wanted " << c.wanted.width << "x"
                          << c.wanted.height << ": got " << got.width << "x" << got.height;
    EXPECT_LE(got.width, c.usable.width - c.borders.left - c.borders.right);
    EXPECT_LE(got.height, c.usable.height - c.borders.top - c.borders.bottom);
  }
}

// Under the offscreen driver's display: the window fits it, and the very first frame, before the
// engine has run a frame, is the backdrop colour rather than undrawn pixels.
TEST(DesktopWindow, OpensInsideTheDisplayShowingTheBackdropAtOnce) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::Engine eng;
  engine::SdlOptions so;
  so.fitDisplay = true;
  so.firstFrame = {1.0f, 0.5f, 0.0f, 1.0f};
  bool asked = false;
  so.chosenSize = [&asked]() -> std::pair<int, int> {
    asked = true;
    return {0, 0};
  };
  std::string why;
  std::unique_ptr<engine::SdlBackend> sdl = engine::SdlBackend::Create(eng, so, &why);
  ASSERT_TRUE(sdl) << why;
  EXPECT_TRUE(asked);
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
  EXPECT_LE(sdl->windowHeight(), usable.h);
  EXPECT_LE(sdl->windowWidth(), usable.w);
  EXPECT_NEAR(static_cast<float>(sdl->windowWidth()) / static_cast<float>(sdl->windowHeight()), 9.0f / 16.0f, 0.01f);
  EXPECT_EQ(sdl->framesDrawn(), 0);
  engine::Pixel p = sdl->ReadPixel(sdl->width() / 2, sdl->height() / 2);
  EXPECT_EQ(p, (engine::Pixel{255, 128, 0, 255}));
}
