// The sprite painter given placements no sound piece makes: it draws nothing and converts no
// non-finite or huge coordinate to an integer (which the sanitizer run would report).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/paint_threads.h"

namespace {

using engine::TexelPlacement;

TEST(SpritePainter, ABrokenPlacementDrawsNothingAndASoundOneDraws) {
  // 4 x 4 opaque red texels, padded by one as the cache pads them.
  std::vector<uint32_t> texels(5 * 5, 0xFFFF0000u);
  engine::TexelImage img{texels.data(), 5, true};
  engine::TexelRect src{0, 0, 4, 4};
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  auto at = [](float x, float y, float scale = 2, float turn = 0.3f) {
    TexelPlacement p;
    p.pivotX = x, p.pivotY = y, p.pivotU = 2, p.pivotV = 2;
    p.pixelsPerTexelX = p.pixelsPerTexelY = scale;
    p.rotationRadians = turn;
    return p;
  };
  const TexelPlacement broken[] = {at(nan, 8), at(8, nan), at(inf, 8), at(8, -inf), at(1e30f, 8), at(-3e9f, -3e9f),
                                   at(8, 8, nan), at(8, 8, inf), at(8, 8, 1e-30f), at(8, 8, 1e30f), at(8, 8, 2, nan),
                                   at(8, 8, 2, inf)};
  for (int threads : {1, 2}) {
    engine::SetAvx2Sprites(threads == 2);  // the AVX2 build where there is one
    engine::BandPainter painter(threads);
    for (const TexelPlacement& p : broken) {
      SCOPED_TRACE(std::to_string(p.pivotX) + "," + std::to_string(p.pivotY) + " x" + std::to_string(p.pixelsPerTexelX) +
                   " turn " + std::to_string(p.rotationRadians));
      std::vector<uint32_t> frame(16 * 16, 0xFF000000u);
      engine::TexelTarget target{frame.data(), 16, 0, 0, 16, 16};
      engine::DrawTexels(img, src, p, {}, target);
      engine::DrawCommand c;
      c.img = img, c.src = src, c.at = p;
      painter.Paint({c}, target);
      EXPECT_EQ(frame, std::vector<uint32_t>(16 * 16, 0xFF000000u));
    }
    std::vector<uint32_t> frame(16 * 16, 0xFF000000u);
    engine::TexelTarget target{frame.data(), 16, 0, 0, 16, 16};
    engine::DrawCommand c;
    c.img = img, c.src = src, c.at = at(8, 8);
    painter.Paint({c}, target);
    EXPECT_EQ(frame[8 * 16 + 8], 0xFFFF0000u);
  }
  engine::SetAvx2Sprites(true);
}

// The painter passes over the clear margin around a texture's ink: the frame must be the bytes
// that painting every pixel of the sprite's outline gives, at every scale, turn, mirror, sampling,
// material and sub-rectangle.
TEST(SpritePainter, SkippingTheClearMarginGivesTheBytesOfTheWholeOutline) {
  // 64 x 64 premultiplied texels, padded by one; ink in a soft blob off centre.
  constexpr int kSize = 64, kPitch = kSize + 1;
  std::vector<uint32_t> texels(kPitch * (kSize + 1), 0);
  int inkX0 = kSize, inkY0 = kSize, inkX1 = 0, inkY1 = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double d = std::hypot(x - 38.5, y - 24.5);
      if (d >= 12) continue;
      uint32_t a = static_cast<uint32_t>(255 * std::min(1.0, 12 - d));
      texels[static_cast<size_t>(y * kPitch + x)] = a << 24 | (a * 3 / 4) << 16 | (a / 2) << 8 | a / 5;
      inkX0 = std::min(inkX0, x), inkX1 = std::max(inkX1, x + 1), inkY0 = std::min(inkY0, y), inkY1 = std::max(inkY1, y + 1);
    }
  engine::TexelImage whole{texels.data(), kPitch, false};
  engine::TexelImage inked = whole;
  inked.inkX0 = inkX0, inked.inkY0 = inkY0, inked.inkX1 = inkX1, inked.inkY1 = inkY1;
  ASSERT_GT(inkX0, 10);

  const engine::TexelRect rects[] = {{0, 0, kSize, kSize}, {30, 20, 20, 30}, {0, 0, 40, 40}};
  engine::TexelMaterial tinted{200, 120, 255, 180, 40, 0, 90, true};
  int compared = 0;
  for (const engine::TexelRect& src : rects)
    for (float scale : {0.31f, 0.77f, 1.0f, 2.6f, -1.3f})
      for (float turn : {0.0f, 0.3f, 1.5707964f, 2.9f, -0.8f})
        for (bool bilinear : {true, false})
          for (bool plain : {true, false}) {
            TexelPlacement p;
            p.pivotX = 61.3f, p.pivotY = 57.8f, p.pivotU = src.w * 0.4f, p.pivotV = src.h * 0.55f;
            p.pixelsPerTexelX = scale, p.pixelsPerTexelY = std::fabs(scale) * 1.1f;
            p.rotationRadians = turn;
            engine::TexelMaterial m = plain ? engine::TexelMaterial{} : tinted;
            m.bilinear = bilinear;
            std::vector<uint32_t> a(128 * 128), b;
            for (size_t i = 0; i < a.size(); ++i) a[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
            b = a;
            engine::TexelTarget ta{a.data(), 128, 0, 0, 128, 128}, tb{b.data(), 128, 3, 5, 120, 128};
            ta.clipX0 = 3, ta.clipY0 = 5, ta.clipX1 = 120;
            engine::DrawTexels(whole, src, p, m, ta);
            engine::DrawTexels(inked, src, p, m, tb);
            ASSERT_EQ(a, b) << "rect " << src.x << "," << src.y << " scale " << scale << " turn " << turn
                            << " bilinear " << bilinear << " plain " << plain;
            ++compared;
          }
  EXPECT_EQ(compared, 3 * 5 * 5 * 2 * 2);
}

// Four pixels of a row at once, and flat cells written without reading their texels, must give
// the bytes of one pixel at a time, and so must the painter's AVX2 build: every sampling case a
// row meets (clear, soft and opaque texels, flat and shaded areas, a flat translucent area, the
// clamped edges, an opaque texture, sub-rectangles on and off the cells' corners, mirrored,
// magnified and reduced, turned; plain, tinted and unfiltered), over a frame of other colours.
TEST(SpritePainter, FourPixelsAtOnceGiveTheBytesOfOneAtATime) {
  constexpr int kSize = 96, kPitch = kSize + 1;
  std::vector<uint32_t> disc(kPitch * (kSize + 1), 0), solid(kPitch * (kSize + 1), 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double d = std::hypot(x - 47.5, y - 47.5);
      const uint32_t a = d >= 46 ? 0 : d > 40 ? static_cast<uint32_t>(255 * (46 - d) / 6) : y > 70 && x < 40 ? 128 : 255;
      // Flat blocks on the left, shaded on the right.
      const uint32_t c = static_cast<uint32_t>(x < 48 ? (x / 16) * 37 + (y / 12) * 11 : x * 37 + y * 11) & 0xFF;
      disc[static_cast<size_t>(y * kPitch + x)] = a << 24 | (c * a / 255) << 16 | (a / 2) << 8 | ((255 - c) * a / 255);
      solid[static_cast<size_t>(y * kPitch + x)] = 0xFF000000u | c << 16 | static_cast<uint32_t>(y * 2) << 8 | static_cast<uint32_t>(x);
    }
  int discCellPitch = 0, solidCellPitch = 0;
  const std::vector<uint32_t> discCells = engine::TexelCells(disc.data(), kPitch, kSize, kSize, discCellPitch);
  const std::vector<uint32_t> solidCells = engine::TexelCells(solid.data(), kPitch, kSize, kSize, solidCellPitch);
  ASSERT_GT(std::count_if(discCells.begin(), discCells.end(), [](uint32_t c) { return c >> 24 == 0xFF; }), 30);
  engine::TexelImage images[] = {{disc.data(), kPitch, false, 1, 1, 1, kSize - 1, kSize - 1, discCells.data(), discCellPitch},
                                 {solid.data(), kPitch, true, 2, 0, 0, kSize, kSize, solidCells.data(), solidCellPitch}};
  const engine::TexelRect rects[] = {{0, 0, kSize, kSize}, {20, 8, 50, 61}, {3, 5, 70, 80}};
  const engine::TexelMaterial materials[] = {{}, {200, 120, 255, 180, 40, 0, 90, true}, {255, 255, 255, 255, 0, 0, 0, false}};
  int compared = 0;
  for (const engine::TexelImage& img : images)
    for (const engine::TexelRect& src : rects)
      for (float scale : {0.26f, 0.55f, 1.0f, 1.7f, -0.8f})
        for (float turn : {0.0f, 0.21f, 0.7853982f, 1.5707964f, 3.1f, -2.2f})
          for (const engine::TexelMaterial& m : materials) {
            TexelPlacement p;
            p.pivotX = 70.4f, p.pivotY = 66.1f, p.pivotU = src.w * 0.5f, p.pivotV = src.h * 0.45f;
            p.pixelsPerTexelX = scale, p.pixelsPerTexelY = std::fabs(scale) * 0.9f;
            p.rotationRadians = turn;
            std::vector<uint32_t> one(144 * 144);
            for (size_t i = 0; i < one.size(); ++i) one[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
            const std::vector<uint32_t> before = one;
            engine::TexelTarget a{one.data(), 144, 2, 3, 141, 144};
            engine::SetAvx2Sprites(false);
            engine::SetFourPixelSprites(false);
            engine::DrawTexels(img, src, p, m, a);
            // Four at a time, and either way in the AVX2 build where the processor has it.
            for (auto [four, avx2] : {std::pair{true, false}, {false, true}, {true, true}}) {
              engine::SetFourPixelSprites(four);
              if (engine::SetAvx2Sprites(avx2) != avx2) continue;
              std::vector<uint32_t> other = before;
              engine::TexelTarget b{other.data(), 144, 2, 3, 141, 144};
              engine::DrawTexels(img, src, p, m, b);
              ASSERT_EQ(one, other) << "four " << four << " avx2 " << avx2 << " opaque " << img.opaque << " rect " << src.x
                                    << " scale " << scale << " turn " << turn;
            }
            engine::SetFourPixelSprites(true);
            engine::SetAvx2Sprites(true);
            ASSERT_NE(one[static_cast<size_t>(66 * 144 + 70)], 0xFF000000u | static_cast<uint32_t>((66 * 144 + 70) * 2654435761u >> 8));
            ++compared;
          }
  EXPECT_EQ(compared, 2 * 3 * 5 * 6 * 3);
}

}  // namespace

// A frame that starts from the kept static layer (copied, or filled where the layer holds long
// stretches of one colour) must be the bytes of clearing and drawing it all again, whatever the
// threads, and a layer kept anew (another backdrop) must not be filled with the old one's colours.
TEST(SpritePainter, TheKeptLayerGivesTheBytesOfDrawingItAgain) {
  constexpr int kW = 61, kH = 75;  // bands of 32 rows, the last one short
  std::vector<uint32_t> texels(9 * 9, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texels[static_cast<size_t>(y * 9 + x)] = 0xFF000000u | static_cast<uint32_t>(x * 30) << 8 | static_cast<uint32_t>(y * 29);
  engine::TexelImage img{texels.data(), 9, true};
  auto fill = [](int x0, int y0, int x1, int y1, uint32_t r, uint32_t g, uint32_t b, uint32_t alpha = 255) {
    engine::DrawCommand c;
    c.m = {r, g, b, alpha};
    c.fill[0] = x0, c.fill[1] = y0, c.fill[2] = x1, c.fill[3] = y1;
    return c;
  };
  auto sprite = [&](float x, float y, float scale, float turn) {
    engine::DrawCommand c;
    c.img = img, c.src = {0, 0, 8, 8};
    c.at.pivotX = x, c.at.pivotY = y, c.at.pivotU = 4, c.at.pivotV = 4;
    c.at.pixelsPerTexelX = c.at.pixelsPerTexelY = scale;
    c.at.rotationRadians = turn;
    return c;
  };
  // Two backdrops: flat areas, a translucent band, short stretches and a textured block.
  const std::vector<engine::DrawCommand> backdrops[] = {
      {fill(0, 0, kW, kH, 250, 240, 220), fill(0, 20, kW, 50, 40, 90, 200, 128), fill(5, 0, 9, kH, 0, 0, 0),
       sprite(30, 40, 3.1f, 0)},
      {fill(0, 0, kW, kH, 10, 200, 30), fill(0, 60, 40, kH, 200, 0, 0), sprite(12, 15, 2.0f, 0)}};
  for (int threads : {1, 2}) {
    engine::BandPainter painter(threads);
    std::vector<uint32_t> layer(kW * kH), frame(kW * kH, 0xFF123456u), expected(kW * kH);
    std::vector<std::vector<engine::LayerRun>> runs;
    engine::TexelTarget target{frame.data(), kW, 0, 0, kW, kH}, reference{expected.data(), kW, 0, 0, kW, kH};
    int step = 0;
    for (const std::vector<engine::DrawCommand>& backdrop : backdrops)
      for (engine::FrameWork::Layer use : {engine::FrameWork::Layer::Keep, engine::FrameWork::Layer::Use, engine::FrameWork::Layer::Use}) {
        std::vector<engine::DrawCommand> commands = backdrop;
        commands.push_back(sprite(10.0f + 9.0f * static_cast<float>(step), 35, 1.7f, 0.4f * static_cast<float>(step)));
        ++step;
        engine::FrameWork work{.clear = true, .clearPixel = 0xFF000000u};
        painter.Paint(commands, reference, work);
        work.layer = use, work.layerPixels = layer.data(), work.layerPitch = kW, work.layerCommands = backdrop.size();
        work.layerRuns = &runs;
        painter.Paint(commands, target, work);
        ASSERT_EQ(frame, expected) << "threads " << threads << " step " << step;
      }
    size_t listed = 0;
    for (const std::vector<engine::LayerRun>& band : runs) listed += band.size();
    EXPECT_GT(listed, 40u) << "the backdrop's flat rows are filled, not copied";
  }
}

// The painter finds a row's ends from products by the steps' reciprocals, and from quotients
// only where a product lies too near a whole pixel: the rows must be the reference path's, which
// divides throughout. Many small placements (turns on and a hair off the axes, where the steps
// are nearly flat, mirrored, sub-pixel pivots), each drawn both ways over the same frame.
TEST(SpritePainter, RowEndsFromProductsAreTheQuotientsEnds) {
  constexpr int kSize = 16, kPitch = kSize + 1;
  std::vector<uint32_t> texels(kPitch * (kSize + 1), 0);
  // Ink up to the right and bottom edges, where a pixel too many shows; clear margins left and top.
  for (int y = 3; y < kSize; ++y)
    for (int x = 2; x < kSize; ++x) texels[static_cast<size_t>(y * kPitch + x)] = 0xFF000000u | static_cast<uint32_t>(x * 16 + y);
  int cellPitch = 0;
  const std::vector<uint32_t> cells = engine::TexelCells(texels.data(), kPitch, kSize, kSize, cellPitch);
  const engine::TexelImage img{texels.data(), kPitch, false, 3, 2, 3, kSize, kSize, cells.data(), cellPitch};
  const float turns[] = {0.0f, 1.5707964f, 3.1415927f, -1.5707964f, 1e-7f, 1.5707964f + 1e-6f, 0.5f, 2.0f};
  std::mt19937 random(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  for (int i = 0; i < 4000; ++i) {
    TexelPlacement p;
    p.pivotX = uniform(-8, 56), p.pivotY = uniform(-8, 56), p.pivotU = uniform(0, kSize), p.pivotV = uniform(0, kSize);
    p.pixelsPerTexelX = uniform(0.2f, 3) * (i % 3 == 0 ? -1 : 1), p.pixelsPerTexelY = uniform(0.2f, 3);
    p.rotationRadians = i % 2 ? turns[i / 2 % 8] : uniform(-4, 4);
    if (i % 5 == 0) p.pivotX = std::round(p.pivotX) + 0.5f, p.pixelsPerTexelX = p.pixelsPerTexelY = 1;  // ends on whole pixels
    std::vector<uint32_t> reference(48 * 48);
    for (size_t j = 0; j < reference.size(); ++j) reference[j] = 0xFF000000u | static_cast<uint32_t>(j * 2654435761u >> 8);
    std::vector<uint32_t> quick = reference;
    engine::TexelTarget a{reference.data(), 48, 0, 0, 48, 48}, b{quick.data(), 48, 0, 0, 48, 48};
    engine::SetFourPixelSprites(false);
    engine::DrawTexels(img, {0, 0, kSize, kSize}, p, {}, a);
    engine::SetFourPixelSprites(true);
    engine::DrawTexels(img, {0, 0, kSize, kSize}, p, {}, b);
    ASSERT_EQ(reference, quick) << "placement " << i;
  }
}
