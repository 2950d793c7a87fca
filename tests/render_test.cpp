// Real frames from the SDL backend on the offscreen driver: sprites land where the camera maps
// them, additive colour and alpha work per pixel, sorting decides what is on top, the interface
// covers its rectangles, labels leave ink, and screenshots survive a PNG round trip.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/null_backend.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/sdl_draw.h"
#include "engine/ui.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Pixel;
using engine::Vector3;

constexpr Pixel kBackground{20, 30, 40, 255};

class Notices : public engine::Component {
 public:
  std::vector<std::string> seen;
  void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
  void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
  void OnApplicationQuit() override { seen.push_back("quit"); }
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    sdl = engine::SdlBackend::Create(eng, {}, &why);
    ASSERT_NE(sdl, nullptr) << why;
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->transform()->SetLocalPosition({0, 0, -10});
    cam = camObj->AddComponent<engine::Camera>();
    cam->isMain = true;
    cam->orthographicSize = 5;  // 96 screen pixels a world unit at 960 pixels high
    cam->backgroundColor = {20 / 255.0f, 30 / 255.0f, 40 / 255.0f, 1};
  }
  void TearDown() override { sdl.reset(); }

  // A texture of one colour, or of two (left half, right half).
  const engine::Sprite* Solid(Color left, Color right, int size = 100) {
    auto tex = std::make_shared<engine::Texture>();
    tex->width = tex->height = size;
    auto pack = [](Color c) {
      auto b = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
      return b(c.r) | b(c.g) << 8 | b(c.b) << 16 | b(c.a) << 24;
    };
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) tex->pixels.push_back(pack(x < size / 2 ? left : right));
    auto sp = std::make_unique<engine::Sprite>();
    sp->texture = tex;
    sp->rect = {0, 0, static_cast<float>(size), static_cast<float>(size)};
    sprites.push_back(std::move(sp));
    return sprites.back().get();
  }
  const engine::Sprite* Solid(Color c) { return Solid(c, c); }

  engine::SpriteRenderer* Place(const engine::Sprite* sp, Vector3 at, int order = 0) {
    GameObject* g = GameObject::Create("piece");
    g->transform()->SetLocalPosition(at);
    auto* r = g->AddComponent<engine::SpriteRenderer>();
    r->sprite = sp;
    r->sortingOrder = order;
    return r;
  }

  Pixel At(Vector3 world, float dx = 0, float dy = 0) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return sdl->ReadPixel(static_cast<int>(s.x + dx), static_cast<int>(s.y + dy));
  }
  void Draw() { eng.Frame(1.0f / 60.0f); }
  std::vector<Pixel> Frame() {
    std::vector<Pixel> f;
    for (int y = 0; y < sdl->height(); ++y)
      for (int x = 0; x < sdl->width(); ++x) f.push_back(sdl->ReadPixel(x, y));
    return f;
  }
  // The same scene through a new window, whose caches start empty.
  void DrawInAFreshWindow() {
    sdl.reset();
    std::string why;
    sdl = engine::SdlBackend::Create(eng, {}, &why);
    ASSERT_NE(sdl, nullptr) << why;
    Draw();
  }

  engine::Engine eng;
  std::unique_ptr<engine::SdlBackend> sdl;
  engine::Camera* cam = nullptr;
  std::vector<std::unique_ptr<engine::Sprite>> sprites;
};

// ------------------------------------------------------------------ world

TEST_F(RenderTest, SpritesAppearWhereTheCameraMapsThemAndNowhereElse) {
  EXPECT_EQ(engine::Screen::width(), 540);
  EXPECT_EQ(engine::Screen::height(), 960);
  Vector3 redAt{-1.5f, 2, 0}, blueAt{1.5f, -2, 0};
  Place(Solid({1, 0, 0, 1}), redAt);
  Place(Solid({0, 0, 1, 1}), blueAt);
  Draw();
  // One unit (100 texture pixels at 100 per unit) is 96 screen pixels: inside at 45, outside at 51.
  for (auto [dx, dy] : {std::pair{0, 0}, {-45, 0}, {45, 0}, {0, -45}, {0, 45}}) {
    EXPECT_EQ(At(redAt, dx, dy), (Pixel{255, 0, 0, 255})) << dx << "," << dy;
    EXPECT_EQ(At(blueAt, dx, dy), (Pixel{0, 0, 255, 255})) << dx << "," << dy;
  }
  for (auto [dx, dy] : {std::pair{-51, 0}, {51, 0}, {0, -51}, {0, 51}}) {
    EXPECT_EQ(At(redAt, dx, dy), kBackground) << dx << "," << dy;
    EXPECT_EQ(At(blueAt, dx, dy), kBackground) << dx << "," << dy;
  }
  EXPECT_EQ(At({0, 0, 0}), kBackground);
  EXPECT_EQ(At({1.5f, 2, 0}), kBackground);  // where red would be had y not been flipped
}

// A big picture drawn small reads a halved copy: same place, same size, the same colours where
// they are flat.
TEST_F(RenderTest, ASpriteDrawnFarBelowItsSizeKeepsItsPlaceSizeAndColours) {
  Vector3 at{0.5f, -1, 0};
  engine::SpriteRenderer* r = Place(Solid({1, 0, 0, 1}, {0, 0.5f, 1, 1}, 400), at);
  r->transform()->SetLocalScale({0.1f, 0.1f, 1});  // 4 units of texture at a tenth: 38.4 pixels
  Draw();
  EXPECT_EQ(At(at, -10, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(At(at, 10, 0), (Pixel{0, 128, 255, 255}));
  for (int d : {-17, 17}) {
    EXPECT_NE(At(at, d, 0), kBackground) << d;
    EXPECT_NE(At(at, 0, d), kBackground) << d;
  }
  for (int d : {-21, 21}) {
    EXPECT_EQ(At(at, d, 0), kBackground) << d;
    EXPECT_EQ(At(at, 0, d), kBackground) << d;
  }
}

// A sprite made ready with the one a renderer shows (full size, and a halved copy) draws, once
// switched to, exactly what a fresh window draws of it.
TEST_F(RenderTest, ASpriteMadeReadyDrawsAsOneDrawnFresh) {
  const engine::Sprite* shown = Solid({1, 0, 0, 1}, {0, 0.5f, 1, 1}, 400);
  const engine::Sprite* ready = Solid({0, 1, 0, 1}, {1, 1, 0, 0.5f}, 400);
  engine::SpriteRenderer* big = Place(shown, {-2, 0, 0});
  engine::SpriteRenderer* small = Place(shown, {2, 0, 0});
  small->transform()->SetLocalScale({0.1f, 0.1f, 1});
  for (engine::SpriteRenderer* r : {big, small}) r->readyAlso[0] = ready;
  Draw();
  for (engine::SpriteRenderer* r : {big, small}) r->sprite = ready;
  Draw();
  const std::vector<Pixel> switched = Frame();
  ASSERT_NO_FATAL_FAILURE(DrawInAFreshWindow());
  EXPECT_TRUE(Frame() == switched);
}

TEST_F(RenderTest, CameraPositionSizeScaleAndPivotMoveTheSprite) {
  const engine::Sprite* sp = Solid({0, 1, 0, 1});
  engine::SpriteRenderer* r = Place(sp, {0, 0, 0});
  cam->transform()->SetLocalPosition({1, 0, -10});  // the sprite now sits left of the centre
  cam->orthographicSize = 2.5f;                      // 192 pixels a unit
  r->transform()->SetLocalScale({0.5f, 0.5f, 1});     // 96 pixels wide again
  Draw();
  EXPECT_EQ(sdl->ReadPixel(270 - 192, 480), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(270 - 192 + 45, 480), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(270 - 192 + 51, 480), kBackground);
  // A pivot at the bottom left puts the sprite up and right of its position.
  const_cast<engine::Sprite*>(sp)->pivot = {0, 0};
  Draw();
  EXPECT_EQ(sdl->ReadPixel(270 - 192 + 5, 480 + 5), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(270 - 192 + 90, 480 + 90), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(270 - 192 - 5, 480 - 5), kBackground);
}

TEST_F(RenderTest, FlipAndRotationTurnTheTexture) {
  struct Case {
    const char* name;
    bool flipX;
    float rotationZ;
    Pixel left, right, below, above;  // 30 px from the centre
  };
  const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  const Case cases[] = {
      {"as drawn", false, 0, red, blue, {}, {}},
      {"flipped", true, 0, blue, red, {}, {}},
      // Counter-clockwise a quarter turn: the left (red) half goes down.
      {"quarter turn", false, 90, {}, {}, red, blue},
  };
  engine::SpriteRenderer* r = Place(Solid({1, 0, 0, 1}, {0, 0, 1, 1}), {0, 0, 0});
  for (const Case& c : cases) {
    r->flipX = c.flipX;
    r->transform()->SetLocalEulerAngles({0, 0, c.rotationZ});
    Draw();
    if (c.left.a) {
      EXPECT_EQ(At({0, 0, 0}, -30, 0), c.left) << c.name;
      EXPECT_EQ(At({0, 0, 0}, 30, 0), c.right) << c.name;
    } else {
      EXPECT_EQ(At({0, 0, 0}, 0, -30), c.below) << c.name;
      EXPECT_EQ(At({0, 0, 0}, 0, 30), c.above) << c.name;
    }
  }
}

// A fully opaque texture (the backdrop) skips the blend; it must give the bytes the blend gives.
// The same texels with one clear column beside them, cut off by the sprite's rectangle, are not
// opaque as a texture and take the blending path.
TEST_F(RenderTest, OpaqueTextureDrawsTheBytesTheBlendWould) {
  const int w = 40, h = 30;
  auto texel = [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 8) << 8 | 90u; };
  auto opaque = std::make_shared<engine::Texture>(), blended = std::make_shared<engine::Texture>();
  opaque->width = w, opaque->height = h;
  blended->width = w + 1, blended->height = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      opaque->pixels.push_back(texel(x, y));
      blended->pixels.push_back(texel(x, y));
    }
    blended->pixels.push_back(0);
  }
  std::vector<std::vector<uint8_t>> frames;
  engine::SpriteRenderer* r = nullptr;
  for (const auto& tex : {opaque, blended}) {
    auto sp = std::make_unique<engine::Sprite>();
    sp->texture = tex;
    sp->rect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    sp->pixelsPerUnit = 9;  // magnified and turned: every pixel is a mix of four texels
    sprites.push_back(std::move(sp));
    if (!r) r = Place(sprites.back().get(), {0.3f, -0.2f, 0});
    r->sprite = sprites.back().get();
    r->transform()->SetLocalEulerAngles({0, 0, 23});
    Draw();
    frames.push_back(sdl->ReadPixels());
  }
  EXPECT_NE(At({0.3f, -0.2f, 0}), kBackground);
  EXPECT_TRUE(frames[0] == frames[1]);
}

TEST_F(RenderTest, AdditiveColourAndAlphaWorkPerPixel) {
  struct Case {
    const char* name;
    Color texture, tint, add;
    float alpha;
    Pixel expected;
  };
  const Case cases[] = {
      {"white plus red stays saturated, no wrap-around", {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}, 1, {255, 255, 255, 255}},
      {"grey plus red is red-saturated", {1, 1, 1, 1}, {0.2f, 0.2f, 0.2f, 1}, {1, 0, 0, 1}, 1, {255, 51, 51, 255}},
      {"black adds nothing", {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 1, {128, 128, 128, 255}},
      {"alpha 0 hides it", {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}, 0, kBackground},
      {"alpha 0.5 blends over the background", {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f, {137, 142, 147, 255}},
  };
  for (const Case& c : cases) {
    engine::SpriteRenderer* r = Place(Solid(c.texture), {0, 0, 0});
    r->color = c.tint;
    engine::MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    block.additionalColor = c.add;
    block.alpha = c.alpha;
    r->SetPropertyBlock(block);
    Draw();
    Pixel p = At({0, 0, 0});
    EXPECT_NEAR(p.r, c.expected.r, 1) << c.name;
    EXPECT_NEAR(p.g, c.expected.g, 1) << c.name;
    EXPECT_NEAR(p.b, c.expected.b, 1) << c.name;
    r->gameObject()->SetActive(false);
  }
}

TEST_F(RenderTest, SortingDecidesWhichSpriteIsOnTop) {
  struct Case {
    const char* name;
    int firstOrder, secondOrder;
    float firstZ, secondZ;
    bool byDepth;
    bool firstOnTop;
  };
  const Case cases[] = {
      {"later created on top when all else is equal", 0, 0, 0, 0, false, false},
      {"higher sorting order wins over creation order", 5, 0, 0, 0, false, true},
      {"lower sorting order loses even when nearer", 0, 1, -5, 0, true, false},
      {"farther first when the camera sorts by depth", 0, 0, -1, 1, true, true},
      {"depth ignored when the camera does not sort by it", 0, 0, -1, 1, false, false},
  };
  const engine::Sprite* red = Solid({1, 0, 0, 1});
  const engine::Sprite* green = Solid({0, 1, 0, 1});
  for (const Case& c : cases) {
    cam->transparencySortOrthographic = c.byDepth;
    engine::SpriteRenderer* first = Place(red, {0, 0, c.firstZ}, c.firstOrder);
    engine::SpriteRenderer* second = Place(green, {0.3f, 0, c.secondZ}, c.secondOrder);
    Draw();
    Pixel overlap = At({0.15f, 0, 0});
    EXPECT_EQ(overlap, c.firstOnTop ? (Pixel{255, 0, 0, 255}) : (Pixel{0, 255, 0, 255})) << c.name;
    GameObject::Destroy(first->gameObject());
    GameObject::Destroy(second->gameObject());
    Draw();
  }
}

TEST_F(RenderTest, SpritesWithoutTextureOrInactiveAreNotDrawn) {
  engine::SpriteRenderer* hidden = Place(Solid({1, 0, 0, 1}), {0, 0, 0});
  hidden->SetEnabled(false);
  auto bare = std::make_unique<engine::Sprite>();
  bare->rect = {0, 0, 100, 100};  // metadata only
  Place(bare.get(), {0, 0, 0});
  Place(Solid({0, 1, 0, 1}), {2, 0, 0})->gameObject()->SetActive(false);
  Draw();
  EXPECT_EQ(At({0, 0, 0}), kBackground);
  EXPECT_EQ(At({2, 0, 0}), kBackground);
}

// ------------------------------------------------------------------ interface

class InterfaceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    canvasObj = GameObject::Create("Canvas");
    canvas = canvasObj->AddComponent<engine::Canvas>();  // 1080 x 1920 reference: half a pixel a unit
    canvasObj->AddComponent<engine::RectTransform>();
  }
  template <typename T>
  T* Widget(engine::Vector2 pos, engine::Vector2 size, GameObject* parent = nullptr) {
    GameObject* g = GameObject::Create("widget", (parent ? parent : canvasObj)->transform());
    auto* rt = g->AddComponent<engine::RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return g->AddComponent<T>();
  }
  GameObject* canvasObj = nullptr;
  engine::Canvas* canvas = nullptr;
};

TEST_F(InterfaceTest, ImageCoversItsRectangleOverTheWorld) {
  Place(Solid({1, 0, 0, 1}), {0, 0, 0});
  auto* img = Widget<engine::Image>({0, 200}, {400, 600});  // screen: 200 x 300 around (270, 580)
  img->color = {0, 1, 0, 1};
  Draw();
  engine::Rect r = img->rectTransform()->ScreenRect();
  ASSERT_EQ(r, (engine::Rect{170, 430, 200, 300}));
  const Pixel green{0, 255, 0, 255};
  for (auto [x, y] : {std::pair{171, 431}, {368, 431}, {171, 728}, {368, 728}, {270, 480}})
    EXPECT_EQ(sdl->ReadPixel(x, y), green) << x << "," << y;  // the sprite under it is covered
  for (auto [x, y] : {std::pair{168, 580}, {372, 580}, {270, 428}, {270, 732}})
    EXPECT_EQ(sdl->ReadPixel(x, y), kBackground) << x << "," << y;
}

TEST_F(InterfaceTest, ImageSpriteTintFillAndAspect) {
  auto* img = Widget<engine::Image>({0, 0}, {400, 200});  // 200 x 100 screen pixels at (170, 430)
  img->sprite = Solid({1, 1, 1, 1}, {0, 0, 1, 1});
  img->color = {1, 1, 0, 1};  // the tint multiplies: white turns yellow, blue turns black
  Draw();
  EXPECT_EQ(sdl->ReadPixel(175, 480), (Pixel{255, 255, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(365, 480), (Pixel{0, 0, 0, 255}));
  img->fillAmount = 0.25f;
  Draw();
  EXPECT_EQ(sdl->ReadPixel(175, 480), (Pixel{255, 255, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(225, 480), kBackground);
  img->fillAmount = 1;
  img->preserveAspect = true;  // a square sprite in a wide rectangle: 100 x 100, centred
  Draw();
  EXPECT_EQ(sdl->ReadPixel(175, 480), kBackground);
  EXPECT_EQ(sdl->ReadPixel(225, 480), (Pixel{255, 255, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(315, 480), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(325, 480), kBackground);
}

TEST_F(InterfaceTest, ChildrenDrawOverParentsAndHigherCanvasesOverLower) {
  auto* parent = Widget<engine::Image>({0, 0}, {400, 400});
  parent->color = {1, 0, 0, 1};
  auto* child = Widget<engine::Image>({0, 0}, {100, 100}, parent->gameObject());
  child->color = {0, 1, 0, 1};
  GameObject* overObj = GameObject::Create("Over");
  overObj->AddComponent<engine::Canvas>()->sortingOrder = 10;
  overObj->AddComponent<engine::RectTransform>();
  canvas->sortingOrder = 20;  // now this canvas is the upper one
  GameObject* g = GameObject::Create("cover", overObj->transform());
  auto* rt = g->AddComponent<engine::RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  g->AddComponent<engine::Image>()->color = {0, 0, 1, 1};
  Draw();
  EXPECT_EQ(sdl->ReadPixel(270, 480), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(200, 480), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(sdl->ReadPixel(20, 20), (Pixel{0, 0, 255, 255}));
}

TEST_F(InterfaceTest, TextLeavesInkInsideItsRectangleOnly) {
  auto* label = Widget<engine::Text>({0, 0}, {600, 200});  // 300 x 100 screen pixels at (120, 430)
  label->SetText("123");
  label->fontSize = 80;
  label->color = {1, 1, 1, 1};
  Draw();
  int inside = 0, outside = 0;
  for (int y = 0; y < sdl->height(); ++y)
    for (int x = 0; x < sdl->width(); ++x) {
      if (sdl->ReadPixel(x, y) == kBackground) continue;
      bool in = x >= 120 && x < 420 && y >= 430 && y < 530;
      (in ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  // The raster is made once and reused while the label stays the same.
  label->color = {1, 0, 0, 1};
  Draw();
  Draw();
  bool red = false;
  for (int x = 120; x < 420 && !red; ++x)
    for (int y = 430; y < 530 && !red; ++y) red = sdl->ReadPixel(x, y) == Pixel{255, 0, 0, 255};
  EXPECT_TRUE(red);
}

// On screen: the label's texture drawn again shows the new text alone, as a fresh window shows it.
TEST_F(InterfaceTest, ALabelWhoseTextChangesShowsNothingOfTheOldText) {
  auto* label = Widget<engine::Text>({0, 0}, {800, 300});
  label->fontSize = 90;
  label->color = {1, 1, 1, 1};
  label->SetText("88888");
  Draw();
  label->SetText("1");
  Draw();
  const std::vector<Pixel> changed = Frame();
  ASSERT_NO_FATAL_FAILURE(DrawInAFreshWindow());
  EXPECT_TRUE(Frame() == changed);
}

// A label's raster is drawn again in the same texture when its text changes: whatever it showed
// before (longer, shorter, wrapped, another script), it must hold exactly what a fresh raster of
// the new text holds, converted exactly as a fresh cache converts it.
TEST(TextRasters, AChangedLabelDrawsWhatAFreshRasterDraws) {
  struct Case {
    const char* text;
    int size, maxWidth, align;
  };
  const Case cases[] = {
      {"12345678", 110, 400, 1},
      {"7", 110, 400, 1},                                   // shorter
      {"Watch an ad to get 500 coins now", 40, 200, 1},     // wrapped onto lines
      {"\u0627\u0644\u0646\u062A\u064A\u062C\u0629 42", 48, 0, 2},  // Arabic and digits
      {"\u05E9\u05D9\u05D0 99", 48, 0, 0},                 // Hebrew
      {"\u5F97\u5206\u6700\u9AD8\u8BB0\u5F55", 60, 100, 0},       // CJK, wrapped
      {"\u0938\u094D\u0915\u094B\u0930", 52, 0, 1},          // Devanagari
      {"a\nbb\n", 30, 0, 2},                                // lines of their own
      {" ", 30, 0, 0},                                      // nothing but a space
      {"88", 110, 400, 1},
  };
  engine::SdlDrawCache cache;
  int label = 0;  // one label through every text
  const engine::Texture* first = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::shared_ptr<engine::Texture>& raster = cache.TextRaster(&label, c.text, c.size, false, c.maxWidth, c.align);
    if (!first) first = raster.get();
    ASSERT_EQ(raster.get(), first);  // the label keeps its texture
    const auto fresh = engine::RasterizeLabel(c.text, c.size, false, c.maxWidth, c.align);
    ASSERT_EQ(raster->width, fresh->width);
    ASSERT_EQ(raster->height, fresh->height);
    EXPECT_TRUE(raster->pixels == fresh->pixels);
    engine::SdlDrawCache freshCache;
    const engine::TexelImage a = cache.Texels(raster), b = freshCache.Texels(fresh);
    ASSERT_EQ(a.pitch, b.pitch);
    EXPECT_NE(a.stamp, 0u);
    EXPECT_EQ(std::make_tuple(a.opaque, a.inkX0, a.inkY0, a.inkX1, a.inkY1, a.cellPitch),
              std::make_tuple(b.opaque, b.inkX0, b.inkY0, b.inkX1, b.inkY1, b.cellPitch));
    const size_t texels = static_cast<size_t>(b.pitch) * static_cast<size_t>(fresh->height + 1);
    EXPECT_TRUE(std::equal(a.texels, a.texels + texels, b.texels));
    const size_t cells = static_cast<size_t>(b.cellPitch) * static_cast<size_t>(fresh->height / 4 + 1);
    EXPECT_TRUE(std::equal(a.cells, a.cells + cells, b.cells));
    cache.EndFrame();
  }
  // A label gone unseen gives its raster up; a label drawn later takes it and shows its own text.
  for (int i = 0; i < 200; ++i) cache.EndFrame();
  int other = 0;
  const std::shared_ptr<engine::Texture>& taken = cache.TextRaster(&other, "3", 110, false, 400, 1);
  EXPECT_EQ(taken.get(), first);
  EXPECT_TRUE(taken->pixels == engine::RasterizeLabel("3", 110, false, 400, 1)->pixels);
  EXPECT_EQ(cache.textCount(), 1u);
}

TEST(BitmapText, DrawsDigitsAndBoxesForUnknownCharacters) {
  auto one = engine::RasterizeBitmapText("1", 9, {1, 1, 1, 1});
  auto three = engine::RasterizeBitmapText("1\n23", 18, {1, 1, 1, 1});
  EXPECT_EQ(one->width, 6);
  EXPECT_EQ(one->height, 9);
  EXPECT_EQ(three->width, 24);   // two glyphs wide, doubled
  EXPECT_EQ(three->height, 36);  // two lines
  auto ink = [](const engine::Texture& t) {
    int n = 0;
    for (uint32_t p : t.pixels) n += (p >> 24) != 0;
    return n;
  };
  EXPECT_EQ(ink(*one), 10);  // the glyph for 1
  EXPECT_GT(ink(*engine::RasterizeBitmapText("\xE4\xB8\xAD", 9, {1, 1, 1, 1})), 0);  // a CJK character: box
  EXPECT_EQ(engine::RasterizeBitmapText("", 9, {1, 1, 1, 1})->width, 1);
}

// ------------------------------------------------------------------ screenshots, window

TEST_F(RenderTest, ScreenshotRoundTripsThroughPng) {
  Place(Solid({1, 0.5f, 0, 1}), {1, 1, 0});
  Draw();
  auto path = std::filesystem::temp_directory_path() / ("zumbly_shot_" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(sdl->SaveScreenshot(path.string()));
  SDL_Surface* loaded = IMG_Load(path.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->w, 540);
  EXPECT_EQ(rgba->h, 960);
  Vector3 s = cam->WorldToScreenPoint({1, 1, 0});
  int x = static_cast<int>(s.x), y = 959 - static_cast<int>(s.y);  // files store rows top first
  auto* row = static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
  EXPECT_EQ((Pixel{row[0], row[1], row[2], row[3]}), (Pixel{255, 128, 0, 255}));
  EXPECT_EQ((Pixel{row[0], row[1], row[2], row[3]}), At({1, 1, 0}));
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(loaded);
  std::filesystem::remove(path);
  EXPECT_FALSE(sdl->SaveScreenshot("/nonexistent-folder/shot.png"));
}

TEST_F(RenderTest, ResizeUpdatesTheScreenAndTellsSubscribers) {
  std::vector<std::pair<int, int>> sizes;
  sdl->screenSizeChanged().AddLambda([&](int w, int h) { sizes.emplace_back(w, h); });
  Draw();
  sdl->SetWindowSize(600, 800);
  Draw();
  EXPECT_EQ(engine::Screen::width(), 600);
  EXPECT_EQ(engine::Screen::height(), 800);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], (std::pair{600, 800}));
  EXPECT_EQ(sdl->ReadPixels().size(), 600u * 800u * 4u);
}

void PushWindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

TEST_F(RenderTest, MouseIsTheFirstTouchWithYUp) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 100;
  e.button.y = 10;  // near the top of the window
  SDL_PushEvent(&e);
  Draw();
  ASSERT_EQ(engine::Input::touchCount(), 1);
  EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Began);
  EXPECT_EQ(engine::Input::GetTouch(0).position, (engine::Vector2{100, 949}));
  e.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&e);
  Draw();
  EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Ended);
}

TEST_F(RenderTest, WindowEventsBecomePauseFocusAndQuitNotices) {
  auto* n = GameObject::Create("listener")->AddComponent<Notices>();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // another window clicked: the game goes to the background
  Draw();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Draw();
  EXPECT_EQ(sdl->framesDrawn(), 1);  // nothing drawn while minimised
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Draw();
  EXPECT_FALSE(eng.quitRequested());
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  Draw();
  EXPECT_TRUE(eng.quitRequested());
  EXPECT_EQ(n->seen, (std::vector<std::string>{"blur", "pause", "resume", "focus", "pause", "blur", "resume", "focus", "quit"}));
}

// Bands painted on several threads meet without seams or reordering: the same bytes as one thread.
TEST(RenderThreads, FrameIsTheSameWhateverTheNumberOfPaintThreads) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::vector<std::vector<uint8_t>> frames;
  for (int threads : {1, 3}) {
    engine::Engine eng;
    engine::SdlOptions options;
    options.paintThreads = threads;
    auto sdl = engine::SdlBackend::Create(eng, options);
    ASSERT_NE(sdl, nullptr);
    GameObject::Create("cam")->AddComponent<engine::Camera>()->orthographicSize = 5;
    auto tex = std::make_shared<engine::Texture>();
    tex->width = tex->height = 64;
    for (int i = 0; i < 64 * 64; ++i) tex->pixels.push_back(0x80000000u | static_cast<uint32_t>(i * 2654435761u) >> 8);
    engine::Sprite sp;
    sp.texture = tex;
    sp.rect = {0, 0, 64, 64};
    sp.pixelsPerUnit = 20;  // large, turned, half transparent: it crosses every band
    for (int i = 0; i < 5; ++i) {
      GameObject* g = GameObject::Create("s");
      g->transform()->SetLocalPosition({i - 2.0f, i * 1.5f - 3, 0});
      g->transform()->SetLocalEulerAngles({0, 0, 17.0f * i});
      g->AddComponent<engine::SpriteRenderer>()->sprite = &sp;
    }
    eng.Frame(1.0f / 60.0f);
    frames.push_back(sdl->ReadPixels());
  }
  EXPECT_TRUE(frames[0] == frames[1]);
}

TEST(NullBackend, FeedsThePointerAndResizes) {
  engine::Engine eng;
  engine::NullBackend null(eng);
  std::vector<int> widths;
  null.screenSizeChanged().AddLambda([&](int w, int) { widths.push_back(w); });
  null.SetPointer({10, 20}, true);
  eng.Frame(0.02f);
  EXPECT_EQ(engine::Input::touchCount(), 1);
  EXPECT_EQ(engine::Input::GetTouch(0).position, (engine::Vector2{10, 20}));
  null.Resize(720, 1280);
  null.Resize(720, 1280);
  EXPECT_EQ(engine::Screen::width(), 720);
  EXPECT_EQ(widths, (std::vector<int>{720}));
  EXPECT_EQ(null.framesDrawn(), 1);
}

}  // namespace
