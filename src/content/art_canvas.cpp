/*
 * Carries out the painter's longer work: hue turning, the arc and polygon distances, blending and
 * the hand-over of the finished picture. The Fill helpers pair a bounding box with a distance
 * function and pass both to Canvas::Fill, which reaches Blend for each pixel with some coverage.
 * Colours are floats while they are computed and are rounded to packed bytes on every write, so a
 * later layer blends against rounded values.
 */
#include "content/art_canvas.h"

namespace zumbly::art {

namespace {

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

uint32_t Pack(Px c) { return Rgba8{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}.Packed(); }

}  // namespace

Px HueShift(Px c, float degrees) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float d = mx - mn;
  // A grey has no hue to turn; leaving here also keeps d and mx from being zero in the divisions
  // below.
  if (d <= 1e-6f) return c;
  float h;
  if (mx == c.r) h = std::fmod((c.g - c.b) / d + 6.0f, 6.0f);
  else if (mx == c.g) h = (c.b - c.r) / d + 2.0f;
  else h = (c.r - c.g) / d + 4.0f;
  // The hue counts sixths of the circle. Adding 12 keeps the sum positive for turns down to -720
  // degrees, as fmod would keep a negative sign. Red (0) turned by 120 degrees gives 2, and case 2
  // returns green.
  h = std::fmod(h + degrees / 60.0f + 12.0f, 6.0f);
  float s = d / mx, v = mx;
  float f = h - std::floor(h);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (static_cast<int>(h)) {
    case 0: return {v, t, p, c.a};
    case 1: return {q, v, p, c.a};
    case 2: return {p, v, t, c.a};
    case 3: return {p, q, v, c.a};
    case 4: return {t, p, v, c.a};
    default: return {v, p, q, c.a};
  }
}

namespace sdf {

float Arc(float x, float y, float cx, float cy, float R, float a0, float a1, float w) {
  float dx = x - cx, dy = y - cy;
  float a = std::atan2(dy, dx);
  // Bring the angle into [a0, a0 + 2 pi).
  const float twoPi = 2.0f * engine::kPi;
  while (a < a0) a += twoPi;
  while (a >= a0 + twoPi) a -= twoPi;
  // Within the span the nearest point lies on the circle; outside it is one of the two ends, which
  // gives the round caps.
  if (a <= a1) return std::fabs(Len(dx, dy) - R) - w * 0.5f;
  float e0 = Len(x - (cx + R * std::cos(a0)), y - (cy + R * std::sin(a0)));
  float e1 = Len(x - (cx + R * std::cos(a1)), y - (cy + R * std::sin(a1)));
  return std::min(e0, e1) - w * 0.5f;
}

float Polygon(float x, float y, const float* pts, int count) {
  float d = (x - pts[0]) * (x - pts[0]) + (y - pts[1]) * (y - pts[1]);
  float s = 1.0f;
  for (int i = 0, j = count - 1; i < count; j = i, ++i) {
    float vix = pts[2 * i], viy = pts[2 * i + 1], vjx = pts[2 * j], vjy = pts[2 * j + 1];
    float ex = vjx - vix, ey = vjy - viy, wx = x - vix, wy = y - viy;
    // Neighbouring points must differ, or this divides 0 by 0.
    float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    float bx = wx - ex * t, by = wy - ey * t;
    d = std::min(d, bx * bx + by * by);
    // Every edge crossed by a horizontal ray flips the sign. Only one end of an edge counts, so a
    // shared corner is not counted twice, and either winding order works.
    bool c1 = y >= viy, c2 = y < vjy, c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

}  // namespace sdf

void Canvas::Blend(int x, int y, Px c, float cover) {
  float sa = c.a * cover;
  // Leaving on zero also keeps oa above zero for the division below. x and y are not checked here;
  // Paint clips them beforehand.
  if (sa <= 0.0f) return;
  uint32_t& dst = pixels[static_cast<size_t>(y) * width + x];
  if (sa >= 1.0f) {
    dst = Pack({c.r, c.g, c.b, 1.0f});
    return;
  }
  Rgba8 d = Rgba8::FromPacked(dst);
  float da = d.a / 255.0f;
  float oa = sa + da * (1.0f - sa);
  float k = da * (1.0f - sa);
  // Straight alpha needs the division by the new alpha: half-covered white over a clear pixel
  // stays white with alpha 0.5 instead of turning grey.
  Px out{(c.r * sa + d.r / 255.0f * k) / oa, (c.g * sa + d.g / 255.0f * k) / oa,
         (c.b * sa + d.b / 255.0f * k) / oa, oa};
  dst = Pack(out);
}

void Canvas::FillCircle(float cx, float cy, float r, Px c) {
  Fill(cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return sdf::Circle(x, y, cx, cy, r); }, c);
}

void Canvas::FillLine(float ax, float ay, float bx, float by, float w, Px c) {
  float h = w * 0.5f;
  Fill(std::min(ax, bx) - h, std::min(ay, by) - h, std::max(ax, bx) + h, std::max(ay, by) + h,
       [=](float x, float y) { return sdf::Line(x, y, ax, ay, bx, by, w); }, c);
}

void Canvas::FillArc(float cx, float cy, float R, float a0, float a1, float w, Px c) {
  float e = R + w;
  Fill(cx - e, cy - e, cx + e, cy + e, [=](float x, float y) { return sdf::Arc(x, y, cx, cy, R, a0, a1, w); }, c);
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, Px c) {
  Fill(cx - rx, cy - ry, cx + rx, cy + ry, [=](float x, float y) { return sdf::Ellipse(x, y, cx, cy, rx, ry); },
       c);
}

void Canvas::FillPolygon(const float* pts, int count, Px c) {
  float x0 = pts[0], x1 = pts[0], y0 = pts[1], y1 = pts[1];
  for (int i = 1; i < count; ++i) {
    x0 = std::min(x0, pts[2 * i]);
    x1 = std::max(x1, pts[2 * i]);
    y0 = std::min(y0, pts[2 * i + 1]);
    y1 = std::max(y1, pts[2 * i + 1]);
  }
  Fill(x0, y0, x1, y1, [=](float x, float y) { return sdf::Polygon(x, y, pts, count); }, c);
}

void Canvas::FillRoundBox(float cx, float cy, float hx, float hy, float r, Px c) {
  Fill(cx - hx, cy - hy, cx + hx, cy + hy,
       [=](float x, float y) { return sdf::RoundBox(x, y, cx, cy, hx, hy, r); }, c);
}

std::vector<NamedArt> DrawAll(const std::vector<ArtRecipe>& recipes) {
  std::vector<NamedArt> out;
  out.reserve(recipes.size());
  for (const ArtRecipe& r : recipes) out.push_back({r.name, r.draw()});
  return out;
}

std::shared_ptr<engine::Texture> Canvas::ToTexture() && {
  auto t = std::make_shared<engine::Texture>();
  t->width = width;
  t->height = height;
  // Hands over the buffer without a copy, so the canvas must not be painted on afterwards; the &&
  // makes callers give it up with std::move.
  t->pixels = std::move(pixels);
  return t;
}

}  // namespace zumbly::art
