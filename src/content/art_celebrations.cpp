// The big merges' celebration art: the fanfare's trumpets (one facing each way), its notes and
// confetti, and the parts of the fourth character, whose bones move them one by one: a body with
// its face, a limb segment, a mitten and a crown. Pictures that take a colour from their
// renderer (notes, confetti) are drawn white.
#include "content/art_canvas.h"

namespace zumbly::art {

namespace {

const Px kInk = Rgb(60, 40, 52);
const Px kWhite{1, 1, 1, 1};
using Texture = std::shared_ptr<engine::Texture>;

template <class Sdf, class Shade>
void Outlined(Canvas& cv, Sdf d, Shade shade, float line, Px ink = kInk) {
  const float w = static_cast<float>(cv.width), h = static_cast<float>(cv.height);
  cv.Fill(0, 0, w, h, [&](float x, float y) { return d(x, y) - line; }, ink);
  cv.Paint(0, 0, w, h, d, shade);
}

Texture Mirrored(Canvas cv) {
  for (int y = 0; y < cv.height; ++y) {
    auto row = cv.pixels.begin() + static_cast<std::ptrdiff_t>(y) * cv.width;
    std::reverse(row, row + cv.width);
  }
  return std::move(cv).ToTexture();
}

// A brass trumpet, bell to the right, with a red pennant hanging from its tube.
Canvas Trumpet() {
  Canvas cv(256, 128);
  const Px gold = Rgb(255, 200, 64), deep = Rgb(214, 142, 30), red = Rgb(232, 64, 72);
  // The pennant first, so the tube lies over its top edge.
  const float flag[] = {70, 60, 150, 60, 150, 112, 130, 100, 110, 112, 90, 100, 70, 112};
  Outlined(cv, [&](float x, float y) { return sdf::Polygon(x, y, flag, 7); },
           [&](float, float y) { return Mix(red, Darken(red, 0.25f), Smoothstep(60, 112, y)); }, 3.0f);
  cv.FillLine(84, 72, 136, 72, 4, Rgb(255, 236, 140));
  auto tube = [](float x, float y) {
    float main = sdf::Line(x, y, 26, 52, 172, 52, 14);
    float valves = std::min({sdf::RoundBox(x, y, 96, 36, 5, 11, 3), sdf::RoundBox(x, y, 112, 36, 5, 11, 3),
                             sdf::RoundBox(x, y, 128, 36, 5, 11, 3)});
    float mouthpiece = sdf::RoundBox(x, y, 16, 52, 8, 11, 4);
    const float bell[] = {166, 44, 244, 10, 244, 94, 166, 60};
    return std::min({main, valves, mouthpiece, sdf::Polygon(x, y, bell, 4), sdf::Ellipse(x, y, 244, 52, 9, 42)});
  };
  Outlined(cv, tube, [&](float x, float y) { return Mix(Lighten(gold, 0.35f), deep, Smoothstep(30, 80, y + 0.1f * x)); },
           3.5f);
  cv.FillEllipse(246, 52, 5, 36, Darken(deep, 0.3f));  // the bell's dark mouth
  cv.FillLine(34, 47, 160, 47, 3, WithAlpha(kWhite, 0.7f));
  return cv;
}

// An eighth note, white with an ink rim.
Texture Note() {
  Canvas cv(64, 64);
  auto shape = [](float x, float y) {
    const float flag[] = {36, 8, 54, 22, 50, 30, 36, 20};
    return std::min({sdf::Ellipse(x, y, 25, 47, 13, 10), sdf::Line(x, y, 36, 46, 36, 10, 5), sdf::Polygon(x, y, flag, 4)});
  };
  Outlined(cv, shape, [](float, float) { return kWhite; }, 3.0f);
  return std::move(cv).ToTexture();
}

Texture Confetti() {
  Canvas cv(24, 12);
  cv.FillRoundBox(12, 6, 11, 5, 2, kWhite);
  return std::move(cv).ToTexture();
}

// The fourth character's body: a big round piece of the largest kind's colour, beaming, with
// wide-open eyes; no arms (they are bones of their own).
Texture CheerBody() {
  Canvas cv(256, 256);
  const Px body = ToPx(KindColor(10));
  Outlined(cv, [](float x, float y) { return sdf::Circle(x, y, 128, 140, 96); },
           [&](float x, float y) { return Mix(Lighten(body, 0.35f), body, Smoothstep(10, 110, Len(x - 100, y - 106))); },
           6.0f);
  for (float side : {-1.0f, 1.0f}) {
    cv.FillEllipse(128 + side * 32, 124, 13, 17, kInk);
    cv.FillCircle(128 + side * 32 + 4, 118, 5, kWhite);
    cv.FillEllipse(128 + side * 58, 156, 15, 9, Rgb(255, 110, 140, 0.55f));
  }
  cv.Paint(88, 148, 168, 206, [](float x, float y) { return std::max(sdf::Circle(x, y, 128, 152, 34), 152.0f - y); },
           [](float, float y) { return y > 176 ? Rgb(255, 120, 130) : Rgb(120, 30, 50); });
  return std::move(cv).ToTexture();
}

// One limb segment, upright: its joint at the bottom, the next one at the top.
Texture Limb() {
  Canvas cv(40, 100);
  const Px body = Darken(ToPx(KindColor(10)), 0.08f);
  Outlined(cv, [](float x, float y) { return sdf::Line(x, y, 20, 86, 20, 14, 22); },
           [&](float x, float) { return Mix(Lighten(body, 0.3f), body, Smoothstep(8, 30, x)); }, 4.0f);
  return std::move(cv).ToTexture();
}

// A white mitten, thumb out, its wrist at the bottom.
Texture Mitten() {
  Canvas cv(56, 56);
  auto shape = [](float x, float y) {
    return std::min({sdf::Circle(x, y, 28, 24, 17), sdf::RoundBox(x, y, 28, 38, 12, 12, 6),
                     sdf::Line(x, y, 14, 32, 6, 22, 10)});
  };
  Outlined(cv, shape, [](float, float y) { return Mix(kWhite, Rgb(226, 226, 236), Smoothstep(10, 50, y)); }, 3.5f);
  return std::move(cv).ToTexture();
}

// A gold crown with three points and a red jewel; it sits on its bottom edge.
Texture Crown() {
  Canvas cv(128, 96);
  const Px gold = Rgb(255, 204, 58);
  const float shape[] = {14, 86, 114, 86, 120, 24, 90, 52, 64, 10, 38, 52, 8, 24};
  Outlined(cv, [&](float x, float y) { return sdf::Polygon(x, y, shape, 7); },
           [&](float, float y) { return Mix(Lighten(gold, 0.4f), Darken(gold, 0.15f), Smoothstep(10, 86, y)); }, 4.0f);
  for (float x : {8.0f, 64.0f, 120.0f}) cv.FillCircle(x, x == 64 ? 12.0f : 24.0f, 7, Rgb(255, 244, 200));
  cv.FillCircle(64, 64, 10, Rgb(226, 52, 80));
  cv.FillCircle(61, 61, 3, WithAlpha(kWhite, 0.8f));
  return std::move(cv).ToTexture();
}

}  // namespace

std::vector<ArtRecipe> CelebrationArt() {
  std::vector<ArtRecipe> out;
  auto add = [&](std::string name, int w, int h, std::function<Texture()> draw) {
    out.push_back({std::move(name), w, h, std::move(draw)});
  };
  add("fx/trumpet/0", 256, 128, [] { return std::move(Trumpet()).ToTexture(); });
  add("fx/trumpet/1", 256, 128, [] { return Mirrored(Trumpet()); });
  add("fx/note", 64, 64, [] { return Note(); });
  add("fx/confetti", 24, 12, [] { return Confetti(); });
  add("fx/cheer4/body", 256, 256, [] { return CheerBody(); });
  add("fx/cheer4/limb", 40, 100, [] { return Limb(); });
  add("fx/cheer4/hand", 56, 56, [] { return Mitten(); });
  add("fx/cheer4/crown", 128, 96, [] { return Crown(); });
  return out;
}

}  // namespace zumbly::art
