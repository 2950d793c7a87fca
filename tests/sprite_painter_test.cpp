// The sprite painter given placements no sound piece makes: it draws nothing and converts no
// non-finite or huge coordinate to an integer (which the sanitizer run would report).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
}

}  // namespace
