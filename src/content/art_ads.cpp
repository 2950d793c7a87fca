// The house ads' pictures: two full-screen cards (a sky of tumbling pieces for the interstitial,
// a treasure of coins for the rewarded one), the "Ad" badge, the countdown ring, the close mark
// and the 320 x 50 banner (drawn at twice its size).
#include "content/art_canvas.h"

namespace zumbly::art {

namespace {

using Texture = std::shared_ptr<engine::Texture>;
const Px kWhite{1, 1, 1, 1};
const Px kInk = Rgb(40, 30, 60);

// A round piece with two eyes and a smile, in a kind's colour.
void Piece(Canvas& cv, float cx, float cy, float r, int kind) {
  const Px body = ToPx(KindColor(kind));
  cv.FillCircle(cx + r * 0.06f, cy + r * 0.08f, r, WithAlpha(kInk, 0.25f));
  cv.Paint(cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2, [&](float x, float y) { return sdf::Circle(x, y, cx, cy, r); },
           [&](float x, float y) { return Mix(Lighten(body, 0.4f), body, Smoothstep(0, r * 1.4f, Len(x - cx + r * 0.35f, y - cy + r * 0.35f))); });
  cv.FillCircle(cx - r * 0.3f, cy - r * 0.1f, r * 0.1f, kInk);
  cv.FillCircle(cx + r * 0.3f, cy - r * 0.1f, r * 0.1f, kInk);
  cv.FillArc(cx, cy + r * 0.05f, r * 0.32f, 0.5f, 2.64f, r * 0.07f, kInk);
}

// A play button: a round plate with a triangle.
void PlayButton(Canvas& cv, float cx, float cy, float r, Px plate) {
  cv.FillCircle(cx, cy + r * 0.08f, r, Darken(plate, 0.3f));
  cv.FillCircle(cx, cy, r, plate);
  float tri[6] = {cx - r * 0.3f, cy - r * 0.45f, cx - r * 0.3f, cy + r * 0.45f, cx + r * 0.5f, cy};
  cv.FillPolygon(tri, 3, kWhite);
}

void Coin(Canvas& cv, float cx, float cy, float r) {
  const Px gold = Rgb(255, 196, 40);
  cv.FillCircle(cx, cy + r * 0.1f, r, Darken(gold, 0.35f));
  cv.FillCircle(cx, cy, r, gold);
  cv.FillCircle(cx, cy, r * 0.72f, Lighten(gold, 0.25f));
  cv.FillRoundBox(cx, cy, r * 0.12f, r * 0.42f, r * 0.1f, Darken(gold, 0.2f));
}

Texture Card(bool rewarded) {
  Canvas cv(540, 810);
  const Px top = rewarded ? Rgb(120, 60, 170) : Rgb(90, 170, 250);
  const Px bottom = rewarded ? Rgb(250, 120, 120) : Rgb(190, 240, 255);
  cv.Paint(0, 0, 540, 810, [](float x, float y) { return sdf::RoundBox(x, y, 270, 405, 266, 401, 40); },
           [&](float, float y) { return Mix(top, bottom, y / 810.0f); });
  // Soft light rays from the centre of the picture.
  for (int i = 0; i < 12; ++i) {
    float a = i * engine::kPi / 6, b = a + engine::kPi / 14;
    float ray[6] = {270, 330, 270 + 700 * std::cos(a), 330 + 700 * std::sin(a), 270 + 700 * std::cos(b),
                    330 + 700 * std::sin(b)};
    // Only the ray's own box: every pixel further than half a pixel outside the triangle stays
    // untouched anyway, and the card is the largest picture of the game.
    const float x0 = std::max(4.0f, std::min({ray[0], ray[2], ray[4]})), x1 = std::min(536.0f, std::max({ray[0], ray[2], ray[4]}));
    const float y0 = std::max(4.0f, std::min({ray[1], ray[3], ray[5]})), y1 = std::min(806.0f, std::max({ray[1], ray[3], ray[5]}));
    if (x0 >= x1 || y0 >= y1) continue;
    cv.Paint(x0, y0, x1, y1, [&](float x, float y) {
      return std::max(sdf::Polygon(x, y, ray, 3), sdf::RoundBox(x, y, 270, 405, 266, 401, 40));
    }, [](float, float) { return Px{1, 1, 1, 0.12f}; });
  }
  if (rewarded) {
    // A chest of coins under a ribbon of stars.
    cv.FillRoundBox(270, 470, 150, 90, 24, Rgb(150, 86, 40));
    cv.FillRoundBox(270, 440, 150, 12, 6, Rgb(255, 210, 90));
    for (int i = 0; i < 7; ++i) Coin(cv, 150 + i * 40.0f, 360 - (i % 2) * 22.0f, 30);
    for (int i = 0; i < 3; ++i) Coin(cv, 200 + i * 70.0f, 312, 34);
    for (int i = 0; i < 5; ++i) {
      float cx = 110 + i * 80.0f, cy = 170 + (i % 2) * 30.0f;
      float star[20];
      for (int k = 0; k < 10; ++k) {
        float a = -engine::kPi / 2 + k * engine::kPi / 5, r = k % 2 == 0 ? 26.0f : 11.0f;
        star[2 * k] = cx + r * std::cos(a);
        star[2 * k + 1] = cy + r * std::sin(a);
      }
      cv.FillPolygon(star, 10, Rgb(255, 236, 120));
    }
  } else {
    // Pieces tumbling into a little box.
    const float pieces[][4] = {{150, 200, 46, 0}, {330, 150, 60, 3},  {420, 280, 40, 1}, {210, 330, 70, 6},
                               {360, 420, 86, 8}, {150, 470, 56, 4}, {270, 560, 44, 2}};
    cv.FillRoundBox(270, 600, 210, 14, 7, Rgb(150, 100, 70));
    for (const auto& p : pieces) Piece(cv, p[0], p[1], p[2], static_cast<int>(p[3]));
  }
  PlayButton(cv, 270, 700, 56, rewarded ? Rgb(90, 200, 90) : Rgb(255, 140, 40));
  return std::move(cv).ToTexture();
}

Texture Badge() {
  Canvas cv(96, 54);
  cv.FillRoundBox(48, 28, 44, 24, 12, Rgb(180, 130, 0));
  cv.FillRoundBox(48, 26, 44, 24, 12, Rgb(255, 208, 30));
  return std::move(cv).ToTexture();
}

Texture Ring() {
  Canvas cv(96, 96);
  cv.FillCircle(48, 48, 44, Px{0, 0, 0, 0.55f});
  cv.FillArc(48, 48, 38, 0, 2 * engine::kPi - 0.01f, 6, kWhite);
  return std::move(cv).ToTexture();
}

Texture Close() {
  Canvas cv(96, 96);
  cv.FillCircle(48, 50, 44, Px{0, 0, 0, 0.35f});
  cv.FillCircle(48, 48, 44, Rgb(245, 245, 250));
  cv.FillLine(32, 32, 64, 64, 10, kInk);
  cv.FillLine(64, 32, 32, 64, 10, kInk);
  return std::move(cv).ToTexture();
}

Texture Banner() {
  Canvas cv(640, 100);
  cv.Paint(0, 0, 640, 100, [](float x, float y) { return sdf::RoundBox(x, y, 320, 50, 318, 48, 10); },
           [](float x, float) { return Mix(Rgb(90, 170, 250), Rgb(150, 110, 240), x / 640.0f); });
  Piece(cv, 150, 52, 30, 0);
  Piece(cv, 215, 56, 26, 3);
  Piece(cv, 275, 48, 34, 6);
  cv.FillRoundBox(540, 50, 70, 28, 28, Rgb(255, 140, 40));
  float tri[6] = {528, 36, 528, 64, 556, 50};
  cv.FillPolygon(tri, 3, kWhite);
  return std::move(cv).ToTexture();
}

}  // namespace

std::vector<ArtRecipe> AdArt() {
  std::vector<ArtRecipe> out;
  auto add = [&](std::string name, int w, int h, std::function<Texture()> draw) {
    out.push_back({std::move(name), w, h, std::move(draw)});
  };
  add("ads/card_interstitial", 540, 810, [] { return Card(false); });
  add("ads/card_rewarded", 540, 810, [] { return Card(true); });
  add("ads/badge", 96, 54, [] { return Badge(); });
  add("ads/ring", 96, 96, [] { return Ring(); });
  add("ads/close", 96, 96, [] { return Close(); });
  add("ads/banner", 640, 100, [] { return Banner(); });
  return out;
}

}  // namespace zumbly::art
