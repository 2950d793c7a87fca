// The popups' pictures: panels, the light behind the final score, the photo frame, buttons, the
// loading ring, icons and the celebration characters. Drawn in the board's palette: cream panels
// with a warm wooden rim, the ink of the outlines, the kinds' colours for accents.
#include <array>

#include "content/art_canvas.h"

namespace zumbly::art {

namespace {

const Px kInk = Rgb(60, 40, 52);
const Px kWhite{1, 1, 1, 1};
using Texture = std::shared_ptr<engine::Texture>;

template <class Sdf, class Shade>
void Outlined(Canvas& cv, float x0, float y0, float x1, float y1, Sdf d, Shade shade, float line, Px ink = kInk) {
  cv.Fill(x0 - line, y0 - line, x1 + line, y1 + line, [&](float x, float y) { return d(x, y) - line; }, ink);
  cv.Paint(x0, y0, x1, y1, d, shade);
}

// A dialog panel at half its shown size, so that stretched two times its corners stay round: a
// soft shadow, the wooden rim and a cream face that warms towards the bottom.
Texture PopupPanel(int w, int h) {
  Canvas cv(w, h);
  const float cx = w * 0.5f, cy = h * 0.5f, hx = w * 0.5f - 6, hy = h * 0.5f - 8;
  cv.FillRoundBox(cx, cy + 5, hx, hy, 34, Rgb(60, 30, 20, 0.28f));
  cv.Paint(0, 0, static_cast<float>(w), static_cast<float>(h),
           [&](float x, float y) { return sdf::RoundBox(x, y, cx, cy, hx, hy, 34); },
           [&](float, float y) { return Mix(Rgb(246, 206, 160), Rgb(200, 142, 94), Smoothstep(0, static_cast<float>(h), y)); });
  cv.Paint(0, 0, static_cast<float>(w), static_cast<float>(h),
           [&](float x, float y) { return sdf::RoundBox(x, y, cx, cy - 1, hx - 12, hy - 12, 24); },
           [&](float, float y) { return Mix(Rgb(255, 252, 244), Rgb(255, 240, 222), Smoothstep(0, static_cast<float>(h), y)); });
  return std::move(cv).ToTexture();
}

// A title ribbon: a rounded band in the hot pink of kind Eight with a lighter top edge.
Texture Ribbon() {
  Canvas cv(320, 80);
  const Px pink = ToPx(KindColor(7));
  Outlined(cv, 8, 8, 312, 72, [](float x, float y) { return sdf::RoundBox(x, y, 160, 40, 148, 28, 26); },
           [&](float, float y) { return Mix(Lighten(pink, 0.25f), pink, Smoothstep(12, 60, y)); }, 4.0f);
  cv.FillRoundBox(160, 17, 110, 3, 3, WithAlpha(kWhite, 0.35f));
  return std::move(cv).ToTexture();
}

// Sun rays turning behind the final score: twelve soft wedges fading out from the middle.
Texture LightRays() {
  Canvas cv(256, 256);
  cv.Paint(0, 0, 256, 256, [](float x, float y) { return sdf::Circle(x, y, 128, 128, 126); }, [](float x, float y) {
    float dx = x - 128, dy = y - 128, r = Len(dx, dy) / 126.0f;
    float a = std::atan2(dy, dx) * 12.0f / (2.0f * engine::kPi);
    float wedge = 0.5f + 0.5f * std::cos(2.0f * engine::kPi * a);
    float fade = (1 - r) * (1 - r);
    return Rgb(255, 214, 90, std::clamp(fade * (0.25f + 0.6f * wedge * wedge), 0.0f, 1.0f));
  });
  return std::move(cv).ToTexture();
}

// The frame around the box's picture: a white mat with a thin ink line and a shadow.
Texture PhotoFrame() {
  Canvas cv(128, 128);
  cv.FillRoundBox(64, 67, 60, 58, 14, Rgb(60, 30, 20, 0.25f));
  cv.FillRoundBox(64, 63, 60, 58, 14, kInk);
  cv.FillRoundBox(64, 63, 57, 55, 12, kWhite);
  return std::move(cv).ToTexture();
}

// A wide round button in one colour (the text is drawn over it).
Texture WideButton(Px base) {
  Canvas cv(256, 96);
  Outlined(cv, 6, 6, 250, 86, [](float x, float y) { return sdf::RoundBox(x, y, 128, 44, 118, 36, 34); },
           [&](float, float y) { return Mix(Lighten(base, 0.3f), base, Smoothstep(10, 76, y)); }, 4.0f);
  cv.FillRoundBox(128, 20, 92, 6, 6, WithAlpha(kWhite, 0.45f));
  return std::move(cv).ToTexture();
}

// A round icon button plate.
Texture RoundButton(Px base) {
  Canvas cv(128, 128);
  Outlined(cv, 8, 8, 120, 120, [](float x, float y) { return sdf::Circle(x, y, 64, 62, 54); },
           [&](float x, float y) { return Mix(Lighten(base, 0.35f), base, Smoothstep(10, 70, Len(x - 50, y - 44))); }, 4.0f);
  return std::move(cv).ToTexture();
}

Texture ShareIcon() {
  Canvas cv(96, 96);
  // Three dots joined by two lines: the usual share mark, in white for a coloured plate.
  const float pts[3][2] = {{30, 48}, {66, 26}, {66, 70}};
  cv.FillLine(30, 48, 66, 26, 7, kWhite);
  cv.FillLine(30, 48, 66, 70, 7, kWhite);
  for (auto& p : pts) cv.FillCircle(p[0], p[1], 12, kWhite);
  return std::move(cv).ToTexture();
}

Texture GiftIcon() {
  Canvas cv(96, 96);
  const Px box = ToPx(KindColor(1)), ribbon = ToPx(KindColor(7));
  Outlined(cv, 16, 40, 80, 84, [](float x, float y) { return sdf::RoundBox(x, y, 48, 62, 30, 21, 5); },
           [&](float, float y) { return Mix(Lighten(box, 0.2f), box, Smoothstep(40, 84, y)); }, 3.5f);
  Outlined(cv, 12, 28, 84, 44, [](float x, float y) { return sdf::RoundBox(x, y, 48, 36, 34, 8, 4); },
           [&](float, float) { return Lighten(box, 0.15f); }, 3.5f);
  cv.FillRoundBox(48, 58, 6, 26, 2, ribbon);
  cv.FillEllipse(38, 24, 11, 7, ribbon);
  cv.FillEllipse(58, 24, 11, 7, ribbon);
  cv.FillCircle(48, 26, 5, Darken(ribbon, 0.15f));
  return std::move(cv).ToTexture();
}

// The loading ring: a thick arc of three quarters, bright at its head.
Texture LoadingRing() {
  Canvas cv(128, 128);
  cv.Fill(0, 0, 128, 128, [](float x, float y) { return std::fabs(sdf::Circle(x, y, 64, 64, 48)) - 8.0f; },
          Rgb(255, 255, 255, 0.25f));
  cv.Paint(0, 0, 128, 128, [](float x, float y) { return sdf::Arc(x, y, 64, 64, 48, 0.0f, 1.5f * engine::kPi, 16); },
           [](float x, float y) {
             float a = std::atan2(y - 64, x - 64);
             if (a < 0) a += 2.0f * engine::kPi;
             return Mix(Rgb(255, 196, 92, 0.2f), Rgb(255, 156, 44), std::clamp(a / (1.5f * engine::kPi), 0.0f, 1.0f));
           });
  return std::move(cv).ToTexture();
}

// A celebration character: a big round piece of kind `kind`'s colour, beaming, arms up.
Texture Cheer(int kind) {
  Canvas cv(256, 256);
  const Px body = ToPx(KindColor(kind));
  for (float side : {-1.0f, 1.0f})  // arms up behind the body
    cv.FillLine(128 + side * 70, 120, 128 + side * 108, 46, 16, kInk), cv.FillLine(128 + side * 70, 120, 128 + side * 108, 46, 9, body);
  Outlined(cv, 38, 50, 218, 230, [](float x, float y) { return sdf::Circle(x, y, 128, 140, 86); },
           [&](float x, float y) { return Mix(Lighten(body, 0.35f), body, Smoothstep(10, 100, Len(x - 100, y - 110))); },
           6.0f);
  for (float side : {-1.0f, 1.0f}) {
    // Happy closed eyes (arcs bending up) and blushing cheeks.
    cv.FillArc(128 + side * 30, 130, 13, engine::kPi + 0.3f, 2 * engine::kPi - 0.3f, 6, kInk);
    cv.FillEllipse(128 + side * 50, 158, 14, 8, Rgb(255, 110, 140, 0.55f));
  }
  cv.Paint(90, 150, 166, 200, [](float x, float y) { return std::max(sdf::Circle(x, y, 128, 156, 30), 156.0f - y); },
           [](float, float y) { return y > 178 ? Rgb(255, 120, 130) : Rgb(120, 30, 50); });
  for (int i = 0; i < 3; ++i) {  // sparkles around the head
    float sx = 40.0f + 88.0f * static_cast<float>(i), sy = i == 1 ? 26.0f : 48.0f;
    float star[8] = {sx, sy - 12, sx + 4, sy, sx, sy + 12, sx - 4, sy};
    float bar[8] = {sx - 12, sy, sx, sy - 4, sx + 12, sy, sx, sy + 4};
    cv.FillPolygon(star, 4, Rgb(255, 236, 140));
    cv.FillPolygon(bar, 4, Rgb(255, 236, 140));
  }
  return std::move(cv).ToTexture();
}

}  // namespace

std::vector<ArtRecipe> PopupArt() {
  std::vector<ArtRecipe> out;
  auto add = [&](std::string name, int w, int h, std::function<Texture()> draw) {
    out.push_back({std::move(name), w, h, std::move(draw)});
  };
  add("ui/popup_panel", 480, 700, [] { return PopupPanel(480, 700); });
  add("ui/popup_small", 460, 320, [] { return PopupPanel(460, 320); });
  add("ui/ribbon", 320, 80, [] { return Ribbon(); });
  add("ui/light_rays", 256, 256, [] { return LightRays(); });
  add("ui/photo_frame", 128, 128, [] { return PhotoFrame(); });
  add("ui/button_orange", 256, 96, [] { return WideButton(Rgb(255, 156, 44)); });
  add("ui/button_green", 256, 96, [] { return WideButton(ToPx(KindColor(3))); });
  add("ui/button_blue", 256, 96, [] { return WideButton(ToPx(KindColor(1))); });
  add("ui/button_grey", 256, 96, [] { return WideButton(Rgb(176, 164, 170)); });
  add("ui/round_pink", 128, 128, [] { return RoundButton(ToPx(KindColor(7))); });
  add("ui/round_blue", 128, 128, [] { return RoundButton(ToPx(KindColor(1))); });
  add("ui/round_gold", 128, 128, [] { return RoundButton(Rgb(255, 196, 46)); });
  add("ui/share", 96, 96, [] { return ShareIcon(); });
  add("ui/gift", 96, 96, [] { return GiftIcon(); });
  add("ui/loading_ring", 128, 128, [] { return LoadingRing(); });
  const std::array<int, 4> kinds{5, 7, 9, 10};
  for (int i = 0; i < 4; ++i) {
    const int kind = kinds[static_cast<size_t>(i)];
    add("fx/cheer/" + std::to_string(i), 256, 256, [kind] { return Cheer(kind); });
  }
  return out;
}

}  // namespace zumbly::art
