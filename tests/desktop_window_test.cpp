// The desktop window: it opens at the largest 9:16 size that fits the display's usable area (or
// the size the player left it at, never bigger than that area), and shows its backdrop at once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/ui.h"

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

namespace {
std::shared_ptr<engine::Texture> SolidTexture(uint32_t abgr) {
  auto tex = std::make_shared<engine::Texture>();
  tex->width = tex->height = 8;
  tex->pixels.assign(64, abgr);
  return tex;
}
}  // namespace

// The signal the resting loop stands on: a frame that draws what the last painted one drew is not
// painted again; a change is; a change to ambient decoration alone waits while frozen.
TEST(DesktopWindow, UnchangedFramesAreNotPaintedAgain) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::Engine eng;
  std::string why;
  std::unique_ptr<engine::SdlBackend> sdl = engine::SdlBackend::Create(eng, {}, &why);
  ASSERT_TRUE(sdl) << why;
  sdl->SetSkipUnchangedFrames(true);
  engine::GameObject* camObj = engine::GameObject::Create("Main Camera");
  camObj->transform()->SetLocalPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->isMain = true;
  engine::Sprite sprite;
  sprite.texture = SolidTexture(0xFF0000FFu);
  sprite.rect = {0, 0, 8, 8};
  engine::GameObject* piece = engine::GameObject::Create("piece");
  piece->AddComponent<engine::SpriteRenderer>()->sprite = &sprite;
  engine::GameObject* canvasObj = engine::GameObject::Create("canvas");
  canvasObj->AddComponent<engine::Canvas>();
  engine::GameObject* lampObj = engine::GameObject::Create("lamp", canvasObj->transform());
  auto* lampRect = lampObj->AddComponent<engine::RectTransform>();
  lampRect->sizeDelta = {200, 200};
  auto* lamp = lampObj->AddComponent<engine::Image>();
  lamp->color = {1, 1, 0, 1};
  lamp->ambient = true;

  eng.Frame(1.0f / 60);
  EXPECT_TRUE(sdl->lastFramePainted()) << "the first frame";
  int64_t painted = sdl->framesDrawn();
  for (int i = 0; i < 5; ++i) eng.Frame(1.0f / 60);
  EXPECT_EQ(sdl->framesDrawn(), painted) << "nothing changed: nothing painted";
  EXPECT_FALSE(sdl->lastChange().any);

  piece->transform()->SetLocalPosition({1, 0, 0});
  eng.Frame(1.0f / 60);
  EXPECT_TRUE(sdl->lastChange().beyondAmbient);
  EXPECT_EQ(sdl->framesDrawn(), painted + 1) << "the piece moved";

  lampObj->transform()->SetLocalScale({1.2f, 1.2f, 1});
  eng.Frame(1.0f / 60);
  EXPECT_TRUE(sdl->lastChange().any);
  EXPECT_FALSE(sdl->lastChange().beyondAmbient);
  EXPECT_EQ(sdl->framesDrawn(), painted + 2) << "not frozen: the lamp's glow is painted";

  sdl->SetAmbientFrozen(true);
  lampObj->transform()->SetLocalScale({1.3f, 1.3f, 1});
  eng.Frame(1.0f / 60);
  EXPECT_EQ(sdl->framesDrawn(), painted + 2) << "frozen: the glow waits";
  sprite.texture->pixels.assign(64, 0xFF00FF00u);
  ++sprite.texture->version;  // same texture, new pixels
  eng.Frame(1.0f / 60);
  EXPECT_EQ(sdl->framesDrawn(), painted + 3) << "new texels are a change even at the same address";
  EXPECT_EQ(sdl->ReadPixel(sdl->width() / 2 + 96, sdl->height() / 2).g, 255);
}

// The resting loop's notion of motion: with a still hair set, a draw that strays less than the
// hair from the reference frame has not moved (the frame is painted, but while frozen it is not),
// one that strays further has, and becomes the reference; a draw that changes its texels where
// it stands (a blink) is restyled, not moved.
TEST(DesktopWindow, AHairIsNoMotionAndABlinkIsARestyle) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::Engine eng;
  std::string why;
  std::unique_ptr<engine::SdlBackend> sdl = engine::SdlBackend::Create(eng, {}, &why);
  ASSERT_TRUE(sdl) << why;
  ASSERT_EQ(sdl->height(), 960);
  sdl->SetSkipUnchangedFrames(true);
  sdl->SetStillHair(3.0f / 960);  // three pixels
  engine::GameObject* camObj = engine::GameObject::Create("Main Camera");
  camObj->transform()->SetLocalPosition({0, 0, -10});
  camObj->AddComponent<engine::Camera>()->isMain = true;
  engine::Sprite open, shut;
  open.texture = SolidTexture(0xFF0000FFu);
  shut.texture = SolidTexture(0xFF00FF00u);
  open.rect = shut.rect = {0, 0, 8, 8};
  engine::GameObject* piece = engine::GameObject::Create("piece");
  auto* face = piece->AddComponent<engine::SpriteRenderer>();
  face->sprite = &open;
  eng.Frame(1.0f / 60);
  const float pixel = 1.0f / 96;  // world units: a unit is 96 pixels here
  struct Step {
    float dx;           // pixels, from where the last step left the piece
    bool blink;         // the other texture from here on
    bool moved, restyled;
  };
  const Step steps[] = {
      {1, false, false, false},    // a pixel from the reference
      {1.5f, false, false, false}, // two and a half
      {1, false, true, false},     // three and a half: moved, and the reference is here now
      {-2.5f, false, false, false},
      {0, true, false, true},      // the blink, where it stands
      {0, false, false, false},    // nothing differs
  };
  float x = 0;
  for (const Step& s : steps) {
    x += s.dx * pixel;
    piece->transform()->SetLocalPosition({x, 0, 0});
    if (s.blink) face->sprite = face->sprite == &open ? &shut : &open;
    eng.Frame(1.0f / 60);
    SCOPED_TRACE(x / pixel);
    EXPECT_EQ(sdl->lastChange().moved, s.moved);
    EXPECT_EQ(sdl->lastChange().restyled, s.restyled);
  }
  // Frozen, a hair is not painted; straying past it is. (The reference stands at 3.5 pixels.)
  sdl->SetAmbientFrozen(true);
  const int64_t painted = sdl->framesDrawn();
  piece->transform()->SetLocalPosition({x + 4 * pixel, 0, 0});
  eng.Frame(1.0f / 60);
  EXPECT_EQ(sdl->framesDrawn(), painted);
  piece->transform()->SetLocalPosition({x + 6 * pixel, 0, 0});
  eng.Frame(1.0f / 60);
  EXPECT_EQ(sdl->framesDrawn(), painted + 1);
}
