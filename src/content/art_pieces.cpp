// The pieces: a body per kind and skin set, and the four faces. Every skin set keeps the kind's
// fill colour over most of the body (that colour is how a player tells the kinds apart) and
// restyles the rest: outline, rim, pattern, highlight, face.
#include <array>
#include <initializer_list>
#include <map>

#include <fmt/format.h>

#include "content/art_canvas.h"

namespace zumbly::art {

namespace {

constexpr int kBigFrame = 256;     // skins 1..11: body of diameter 200 in the middle
constexpr int kZumblyFrame = 200;  // skin 0: the body fills the frame
constexpr int kZumblyFace = 208;
constexpr float kZumblyFaceSize = 74.0f;  // eyes at +-0.3 of this
constexpr float kPieceDiameter = 200.0f;

// The body's outline: a rounded box, which with corner = half-size is the circle.
struct BodyFrame {
  float cx, cy, hx, hy, corner;
  float Sdf(float x, float y) const { return sdf::RoundBox(x, y, cx, cy, hx, hy, corner); }
};

BodyFrame FrameOf(int skin, int kind) {
  if (skin != 0) return {kBigFrame / 2.0f, kBigFrame / 2.0f, 100, 100, 100};
  const float c = kZumblyFrame / 2.0f;
  // The two box kinds follow their colliders: 1.35 wide, 2.05 and 1.85 tall. The picture can
  // show no more than the 2-unit frame, so Three's box is 2.5 % short at each end.
  if (kind == 2) return {c, c, 67.5f, 100.0f, 26.0f};
  if (kind == 9) return {c, c, 67.5f, 92.5f, 26.0f};
  return {c, c, c, c, c};
}

// Blends `over` onto `base` by t (0 keeps base exactly).
Px Over(Px base, Px over, float t) {
  if (t <= 0.0f) return base;
  return Mix(base, WithAlpha(over, base.a), std::min(t, 1.0f) * over.a);
}

// A soft oval highlight in the upper left (upper right when mirrored), in the body's normalised
// coordinates.
float GlossAmount(const BodyFrame& f, float x, float y, bool mirror = false) {
  float u = (x - f.cx) / f.hx, v = (y - f.cy) / std::min(f.hy, f.hx * 1.2f) + 0.48f;
  u = (mirror ? -u : u) + 0.40f;
  // Tilted so that it follows the curve of the rim.
  const float cs = 0.819f, sn = 0.574f;
  float a = (u * cs + v * sn) / 0.30f, b = (-u * sn + v * cs) / 0.15f;
  if (std::fabs(a) > 1.0f || std::fabs(b) > 1.0f) return 0.0f;  // most of the body: no need for the root
  float e = std::sqrt(a * a + b * b);
  return 1.0f - Smoothstep(0.65f, 1.0f, e);
}

// 0 over the interior, rising to 1 at the very edge.
float RimAmount(float depth, float width) {
  float t = 1.0f - Smoothstep(0.0f, width, depth);
  return t * t;
}

float OutlineCover(float depth, float width) { return std::clamp(width + 0.5f - depth, 0.0f, 1.0f); }

// Distance to periodic bands of width w every `period`; s = 0 falls midway between two bands.
float BandSdf(float s, float period, float w) {
  float m = s - period * std::floor(s / period);
  return std::fabs(m - period * 0.5f) - w * 0.5f;
}

// The colours of one body besides its fill, worked out once rather than per pixel.
struct Tones {
  Px fill, rim, outline, accent, accent2;
};

Tones TonesOf(int skin, Px c) {
  switch (skin) {
    case 0: return {c, Darken(c, 0.16f), Darken(c, 0.5f), {}, {}};
    case 1: return {c, Darken(c, 0.3f), {}, {}, {}};
    case 2: return {c, Darken(c, 0.22f), Darken(c, 0.55f), {}, {}};
    case 3: return {c, Darken(c, 0.2f), Darken(c, 0.45f), Lighten(HueShift(c, 25), 0.4f), {}};
    case 4: return {c, Darken(c, 0.2f), Darken(c, 0.4f), Lighten(c, 0.45f), {}};
    case 5: return {c, {}, Darken(c, 0.55f), {}, {}};
    case 6: return {c, Darken(HueShift(c, -30), 0.25f), Darken(HueShift(c, -30), 0.5f), {}, {}};
    case 7: return {c, Darken(c, 0.2f), Darken(c, 0.45f), Lighten(HueShift(c, -20), 0.35f), {}};
    case 8: return {c, Darken(c, 0.15f), Darken(c, 0.5f), Darken(HueShift(c, 15), 0.18f), Darken(HueShift(c, 15), 0.3f)};
    case 9: return {c, Lighten(c, 0.55f), Rgb(24, 26, 62), {}, {}};
    case 10: return {c, Lighten(HueShift(c, -35), 0.25f), Darken(c, 0.4f), {}, {}};
    default: return {c, Darken(c, 0.12f), Darken(c, 0.45f), Lighten(c, 0.2f), Lighten(c, 0.35f)};
  }
}

Px BodyShade(int skin, const Tones& t, const BodyFrame& f, bool glossRight, float x, float y) {
  const float depth = -f.Sdf(x, y);
  const float lx = x - f.cx, ly = y - f.cy;
  const Px white{1, 1, 1, 1};
  Px col = t.fill;
  switch (skin) {
    case 0: {  // flat character colours, a crescent of shadow, a bold dark outline
      float shadow = std::clamp(0.5f + f.Sdf(x + 9.0f, y + 12.0f), 0.0f, 1.0f);
      col = Over(col, t.rim, shadow);
      col = Over(col, WithAlpha(white, 0.6f), GlossAmount(f, x, y, glossRight));
      col = Over(col, t.outline, OutlineCover(depth, 5.0f));
      break;
    }
    case 1:  // round and glossy
      col = Over(col, t.rim, RimAmount(depth, 16.0f));
      col = Over(col, WithAlpha(white, 0.55f), GlossAmount(f, x, y));
      break;
    case 2:  // the scholar: glossy with a thin ink line (the glasses finish it)
      col = Over(col, t.rim, RimAmount(depth, 14.0f));
      col = Over(col, WithAlpha(white, 0.45f), GlossAmount(f, x, y));
      col = Over(col, t.outline, OutlineCover(depth, 3.5f));
      break;
    case 3: {  // candy stripes on the diagonal
      float stripe = std::clamp(0.5f - BandSdf((lx + ly) * 0.7071f, 40.0f, 10.0f), 0.0f, 1.0f);
      col = Over(col, t.accent, stripe * Smoothstep(8, 14, depth));
      col = Over(col, t.rim, RimAmount(depth, 12.0f));
      col = Over(col, WithAlpha(white, 0.35f), GlossAmount(f, x, y));
      col = Over(col, t.outline, OutlineCover(depth, 3.5f));
      break;
    }
    case 4: {  // polka dots on a hex grid, none on the centre
      const float a = 34.0f, rowH = 29.445f;
      float row = std::floor(ly / rowH);
      float best = 1e9f;
      for (float j : {row, row + 1.0f}) {
        float cy = (j - 0.5f) * rowH;
        float off = (static_cast<int>(j) & 1) ? a * 0.5f : 0.0f;
        float cx = std::round((lx - off) / a) * a + off;
        best = std::min(best, Len(lx - cx, ly - cy));
      }
      float dot = std::clamp(0.5f - (best - 7.0f), 0.0f, 1.0f);
      col = Over(col, t.accent, dot * Smoothstep(8, 14, depth));
      col = Over(col, t.rim, RimAmount(depth, 12.0f));
      col = Over(col, t.outline, OutlineCover(depth, 3.0f));
      break;
    }
    case 5: {  // sticker: a white border and a fine dark edge
      col = Over(col, white, OutlineCover(depth, 9.0f));
      col = Over(col, t.outline, OutlineCover(depth, 2.5f));
      if (lx < 0 && ly < 0) {
        float shine = std::clamp(0.5f - sdf::Arc(x, y, f.cx, f.cy, 74.0f, 3.55f, 4.25f, 9.0f), 0.0f, 1.0f);
        col = Over(col, WithAlpha(white, 0.85f), shine);
      }
      break;
    }
    case 6:  // starry: stars are painted afterwards; a deep hue-turned rim
      col = Over(col, t.rim, RimAmount(depth, 14.0f));
      col = Over(col, WithAlpha(white, 0.4f), GlossAmount(f, x, y));
      col = Over(col, t.outline, OutlineCover(depth, 3.5f));
      break;
    case 7: {  // rings like a boiled sweet, the centre left plain
      float r = Len(lx, ly);
      float ring = std::min(std::fabs(r - 40.0f) - 6.0f, std::fabs(r - 68.0f) - 6.0f);
      col = Over(col, t.accent, std::clamp(0.5f - ring, 0.0f, 1.0f));
      col = Over(col, t.rim, RimAmount(depth, 10.0f));
      col = Over(col, WithAlpha(white, 0.35f), GlossAmount(f, x, y));
      col = Over(col, t.outline, OutlineCover(depth, 3.0f));
      break;
    }
    case 8: {  // plaid: crossing darker bands
      float h = std::clamp(0.5f - BandSdf(ly, 50.0f, 9.0f), 0.0f, 1.0f);
      float v = std::clamp(0.5f - BandSdf(lx, 50.0f, 9.0f), 0.0f, 1.0f);
      col = Over(col, t.accent, std::max(h, v));
      col = Over(col, t.accent2, h * v);
      col = Over(col, t.rim, RimAmount(depth, 10.0f));
      col = Over(col, t.outline, OutlineCover(depth, 3.0f));
      break;
    }
    case 9:  // night: a glowing inner rim inside a navy edge
      col = Over(col, t.rim, 1.0f - Smoothstep(5.0f, 13.0f, depth));
      col = Over(col, t.outline, OutlineCover(depth, 5.0f));
      break;
    case 10:  // hearts are painted afterwards; a soft pink-turned rim
      col = Over(col, t.rim, RimAmount(depth, 14.0f));
      col = Over(col, WithAlpha(white, 0.4f), GlossAmount(f, x, y));
      col = Over(col, t.outline, OutlineCover(depth, 3.0f));
      break;
    default: {  // a cut gem: eight facets round a plain octagon
      const float sector = 2.0f * engine::kPi / 8.0f;
      float r = Len(lx, ly);
      if (r < 74.0f) break;  // inside the octagon's inscribed circle: plain
      float ang = std::atan2(ly, lx) + engine::kPi;
      int k = static_cast<int>(ang / sector) % 8;
      float mid = (k + 0.5f) * sector;
      float along = r * std::cos(ang - mid);
      float facet = std::clamp(along - 74.0f, 0.0f, 1.0f);
      Px face = (k & 1) ? t.accent : t.rim;
      if (k == 2 || k == 3) face = t.accent2;  // the facets towards the light
      col = Over(col, face, facet);
      // The edges between facets catch the light.
      float edge = std::fabs(ang - std::round(ang / sector) * sector) * r;
      col = Over(col, WithAlpha(white, 0.5f), std::clamp(1.2f - edge, 0.0f, 1.0f) * facet);
      col = Over(col, t.outline, OutlineCover(depth, 3.0f));
      break;
    }
  }
  return col;
}

// Small decorations painted over the body for the patterned sets.
void PaintBodyExtras(Canvas& cv, int skin, Px c, const BodyFrame& f) {
  // Places in the body's interior (unit circle, y down), away from the centre and the rim.
  static constexpr std::array<std::array<float, 3>, 9> kSpots{{{-0.55f, -0.12f, 0.3f},
                                                               {0.05f, -0.62f, -0.2f},
                                                               {0.52f, -0.38f, 0.6f},
                                                               {0.62f, 0.18f, 0.1f},
                                                               {0.3f, 0.6f, -0.4f},
                                                               {-0.28f, 0.55f, 0.5f},
                                                               {-0.66f, 0.3f, -0.1f},
                                                               {0.2f, 0.32f, 0.25f},
                                                               {-0.3f, -0.42f, -0.3f}}};
  if (skin == 6) {
    Px star = Lighten(HueShift(c, 40), 0.55f);
    for (const auto& s : kSpots) {
      float cx = f.cx + s[0] * f.hx, cy = f.cy + s[1] * f.hy;
      float pts[20];
      for (int i = 0; i < 10; ++i) {
        float a = s[2] + i * engine::kPi / 5.0f - engine::kPi / 2.0f;
        float r = (i & 1) ? 4.5f : 10.5f;
        pts[2 * i] = cx + r * std::cos(a);
        pts[2 * i + 1] = cy + r * std::sin(a);
      }
      cv.FillPolygon(pts, 10, star);
    }
  } else if (skin == 10) {
    Px heart = Lighten(HueShift(c, -35), 0.5f);
    for (const auto& s : kSpots) {
      float cx = f.cx + s[0] * f.hx, cy = f.cy + s[1] * f.hy, k = 7.0f;
      // Two lobes and a point: the classic heart.
      float pts[] = {cx - 1.9f * k, cy - 0.1f * k, cx, cy + 1.9f * k, cx + 1.9f * k, cy - 0.1f * k, cx, cy - 0.6f * k};
      cv.FillPolygon(pts, 4, heart);
      cv.FillCircle(cx - 0.95f * k, cy - 0.75f * k, 1.05f * k, heart);
      cv.FillCircle(cx + 0.95f * k, cy - 0.75f * k, 1.05f * k, heart);
    }
  } else if (skin == 9) {
    // A sparkle and a few specks, like stars in the glow.
    const Px white{1, 1, 1, 0.9f};
    float sx = f.cx - 0.48f * f.hx, sy = f.cy - 0.5f * f.hy;
    float pts[] = {sx, sy - 15, sx + 3.5f, sy - 3.5f, sx + 15, sy, sx + 3.5f, sy + 3.5f,
                   sx, sy + 15, sx - 3.5f, sy + 3.5f, sx - 15, sy, sx - 3.5f, sy - 3.5f};
    cv.FillPolygon(pts, 8, white);
    cv.FillCircle(f.cx - 0.22f * f.hx, f.cy - 0.68f * f.hy, 3.0f, white);
    cv.FillCircle(f.cx - 0.7f * f.hx, f.cy - 0.15f * f.hy, 2.5f, white);
  }
}

// ---- emblems: a small white sign with a dark rim, one shape per kind, so that a player who
// cannot tell the fill colours apart still tells the kinds apart. White and dark ink keep their
// contrast under every colour-vision deficiency, and the shapes are bold enough to read on the
// smallest picture of a piece (the ring of evolution).

enum class Sign { Dot, Triangle, Plus, Diamond, Ring, Star, Heart, Square, Crescent, Saltire, Crown };
// Kinds that a player may confuse (neighbours, and for the big ones the kind after next) get
// signs whose outlines differ most: no square beside a diamond, no ring beside a dot.
constexpr std::array<Sign, kArtKindCount> kSigns{Sign::Dot,   Sign::Triangle, Sign::Plus,     Sign::Diamond,
                                                 Sign::Ring,  Sign::Star,     Sign::Heart,    Sign::Square,
                                                 Sign::Crescent, Sign::Saltire, Sign::Crown};

// Signed distance to kind's emblem of radius r centred at (cx, cy).
float EmblemSdf(int kind, float x, float y, float cx, float cy, float r) {
  const float u = x - cx, v = y - cy;
  auto poly = [&](std::initializer_list<float> unit) {
    float pts[24];
    int n = 0;
    for (auto it = unit.begin(); it != unit.end(); it += 2, ++n) {
      pts[2 * n] = cx + it[0] * r;
      pts[2 * n + 1] = cy + it[1] * r;
    }
    return sdf::Polygon(x, y, pts, n);
  };
  switch (kSigns[static_cast<size_t>(kind)]) {
    case Sign::Dot: return Len(u, v) - 0.62f * r;                                              // dot
    case Sign::Triangle: return poly({0, -1.0f, 0.95f, 0.72f, -0.95f, 0.72f});                      // triangle
    case Sign::Square: return sdf::RoundBox(x, y, cx, cy, 0.72f * r, 0.72f * r, 0.12f * r);        // square
    case Sign::Diamond: return poly({0, -1.05f, 0.8f, 0, 0, 1.05f, -0.8f, 0});                     // diamond
    case Sign::Plus:                                                                   // plus
      return std::min(sdf::RoundBox(x, y, cx, cy, 0.95f * r, 0.3f * r, 0.08f * r),
                      sdf::RoundBox(x, y, cx, cy, 0.3f * r, 0.95f * r, 0.08f * r));
    case Sign::Star: {  // five-pointed star
      float pts[20];
      for (int i = 0; i < 10; ++i) {
        float a = i * engine::kPi / 5.0f - engine::kPi / 2.0f, rr = (i & 1) ? 0.45f * r : 1.05f * r;
        pts[2 * i] = cx + rr * std::cos(a);
        pts[2 * i + 1] = cy + 0.08f * r + rr * std::sin(a);
      }
      return sdf::Polygon(x, y, pts, 10);
    }
    case Sign::Heart: {  // heart
      float lobe = std::min(Len(u + 0.45f * r, v + 0.3f * r), Len(u - 0.45f * r, v + 0.3f * r)) - 0.48f * r;
      return std::min(lobe, poly({-0.9f, -0.12f, 0.9f, -0.12f, 0, 0.95f}));
    }
    case Sign::Crescent:  // crescent
      return std::max(Len(u, v) - 0.9f * r, -(Len(u - 0.42f * r, v - 0.2f * r) - 0.68f * r));
    case Sign::Ring: return std::fabs(Len(u, v) - 0.66f * r) - 0.26f * r;                      // ring
    case Sign::Saltire:                                                                // saltire
      return std::min(sdf::Line(x, y, cx - 0.7f * r, cy - 0.7f * r, cx + 0.7f * r, cy + 0.7f * r, 0.56f * r),
                      sdf::Line(x, y, cx + 0.7f * r, cy - 0.7f * r, cx - 0.7f * r, cy + 0.7f * r, 0.56f * r));
    case Sign::Crown:  // a band with three points
      return poly({-0.95f, 0.7f, 0.95f, 0.7f, 0.95f, -0.75f, 0.48f, -0.05f, 0, -0.9f, -0.48f, -0.05f, -0.95f, -0.75f});
  }
  return Len(u, v) - 0.62f * r;
}

EmblemPlace EmblemPlaceIn(int skin, int kind) {
  if (skin != 0) return {kBigFrame / 2.0f, 66.0f, 22.0f};  // the forehead, above the face's brows
  // Skin 0 faces sit anywhere on the body: the emblem goes on the side opposite the features.
  const engine::Vector2 off = ZumblyFaceOffset(kind);
  float dx = -off.x, dy = off.y;  // y down, away from the face
  float d = Len(dx, dy);
  if (d < 0.05f) {
    dx = 0;
    dy = 1;
    d = 1;
  }
  const BodyFrame f = FrameOf(0, kind);
  // Far enough from the face, and inside the body with room for the emblem's rim.
  const float reach = std::min(f.hx, f.hy) - 34.0f;
  return {f.cx + dx / d * reach, f.cy + dy / d * reach, 21.0f};
}

void PaintEmblem(Canvas& cv, int skin, int kind) {
  const EmblemPlace e = EmblemPlaceIn(skin, kind);
  const Px ink = skin == 9 ? Rgb(24, 26, 62) : Rgb(58, 34, 48), white{1, 1, 1, 1};
  const float rim = 4.0f, box = e.r * 1.2f + rim + 2.0f;
  cv.Fill(e.x - box, e.y - box, e.x + box, e.y + box,
          [&](float x, float y) { return EmblemSdf(kind, x, y, e.x, e.y, e.r) - rim; }, ink);
  cv.Fill(e.x - box, e.y - box, e.x + box, e.y + box,
          [&](float x, float y) { return EmblemSdf(kind, x, y, e.x, e.y, e.r); }, white);
}

std::shared_ptr<engine::Texture> DrawBody(int skin, int kind, ColorVision palette = ColorVision::Off) {
  const int size = skin == 0 ? kZumblyFrame : kBigFrame;
  Canvas cv(size, size);
  const BodyFrame f = FrameOf(skin, kind);
  const Px c = ToPx(KindColor(kind, palette));
  // A skin-0 face looking up and left would sit under the highlight: move the highlight over.
  const bool glossRight = skin == 0 && ZumblyFaceOffset(kind).x < -0.1f;
  const Tones tones = TonesOf(skin, c);
  cv.Paint(f.cx - f.hx, f.cy - f.hy, f.cx + f.hx, f.cy + f.hy, [&](float x, float y) { return f.Sdf(x, y); },
           [&](float x, float y) { return BodyShade(skin, tones, f, glossRight, x, y); });
  PaintBodyExtras(cv, skin, c, f);
  PaintEmblem(cv, skin, kind);
  return std::move(cv).ToTexture();
}

// ---- faces

enum class Eyes { Dot, Shiny, Oval, Sparkly };
enum class Mouth { Smile, Cat, Open, Tiny };

struct FaceStyle {
  Eyes eyes;
  Mouth mouth;
  bool blush;
  Px ink;
};

FaceStyle StyleOf(int skin) {
  const Px ink = Rgb(58, 34, 48);
  static constexpr std::array<std::pair<Eyes, Mouth>, 12> kLooks{{{Eyes::Shiny, Mouth::Smile},
                                                                 {Eyes::Shiny, Mouth::Smile},
                                                                 {Eyes::Dot, Mouth::Tiny},
                                                                 {Eyes::Oval, Mouth::Open},
                                                                 {Eyes::Dot, Mouth::Cat},
                                                                 {Eyes::Shiny, Mouth::Open},
                                                                 {Eyes::Sparkly, Mouth::Smile},
                                                                 {Eyes::Oval, Mouth::Cat},
                                                                 {Eyes::Dot, Mouth::Smile},
                                                                 {Eyes::Sparkly, Mouth::Tiny},
                                                                 {Eyes::Shiny, Mouth::Cat},
                                                                 {Eyes::Oval, Mouth::Tiny}}};
  const auto& look = kLooks[static_cast<size_t>(skin)];
  bool blush = skin != 2 && skin != 3 && skin != 8;
  return {look.first, look.second, blush, skin == 9 ? Rgb(26, 22, 58) : ink};
}

// Draws a face centred at (fx, fy); s is the face's size in pixels (eyes sit at +-0.3 s).
// The sweat drop goes on the side given by dropSide (+1 right, -1 left), towards the body.
void DrawFace(Canvas& cv, float fx, float fy, float s, const FaceStyle& st, PiecePart part, float dropSide = 1.0f) {
  const Px ink = st.ink, white{1, 1, 1, 1};
  const float ex = 0.30f * s, ey = -0.05f * s;
  auto X = [&](float u) { return fx + u * s; };
  auto Y = [&](float v) { return fy + v * s; };

  if (st.blush) {
    Px pink = Rgb(255, 110, 140, part == PiecePart::FaceAlarm ? 0.25f : 0.45f);
    cv.FillEllipse(X(-0.47f), Y(0.13f), 0.10f * s, 0.06f * s, pink);
    cv.FillEllipse(X(0.47f), Y(0.13f), 0.10f * s, 0.06f * s, pink);
  }

  for (float side : {-1.0f, 1.0f}) {
    float cx = fx + side * ex, cy = fy + ey;
    switch (part) {
      case PiecePart::FaceClosed:
        cv.FillLine(cx - 0.09f * s, cy + 0.01f * s, cx + 0.09f * s, cy + 0.01f * s, 0.045f * s, ink);
        break;
      case PiecePart::FaceCollision:  // eyes wide open in surprise
        cv.FillCircle(cx, cy, 0.125f * s, ink);
        cv.FillCircle(cx, cy, 0.095f * s, white);
        cv.FillCircle(cx, cy + 0.01f * s, 0.05f * s, ink);
        break;
      case PiecePart::FaceAlarm: {
        cv.FillCircle(cx, cy + 0.02f * s, 0.065f * s, ink);
        cv.FillCircle(cx + 0.02f * s, cy, 0.022f * s, white);
        // Worried brows: the inner ends raised.
        float outer = side * 0.43f * s, inner = side * 0.19f * s;
        cv.FillLine(fx + outer, cy - 0.13f * s, fx + inner, cy - 0.22f * s, 0.045f * s, ink);
        break;
      }
      default:
        switch (st.eyes) {
          case Eyes::Dot: cv.FillCircle(cx, cy, 0.075f * s, ink); break;
          case Eyes::Shiny:
            cv.FillCircle(cx, cy, 0.09f * s, ink);
            cv.FillCircle(cx + 0.03f * s, cy - 0.035f * s, 0.032f * s, white);
            break;
          case Eyes::Oval:
            cv.FillEllipse(cx, cy, 0.065f * s, 0.105f * s, ink);
            cv.FillEllipse(cx + 0.018f * s, cy - 0.045f * s, 0.022f * s, 0.03f * s, white);
            break;
          case Eyes::Sparkly:
            cv.FillCircle(cx, cy, 0.10f * s, ink);
            cv.FillCircle(cx + 0.035f * s, cy - 0.04f * s, 0.036f * s, white);
            cv.FillCircle(cx - 0.035f * s, cy + 0.04f * s, 0.018f * s, white);
            break;
        }
    }
  }

  const float w = 0.045f * s;
  const float my = 0.17f * s;
  if (part == PiecePart::FaceCollision) {  // a round "oh"
    cv.FillEllipse(fx, fy + 0.21f * s, 0.065f * s, 0.08f * s, ink);
    cv.FillEllipse(fx, fy + 0.245f * s, 0.04f * s, 0.03f * s, Rgb(235, 95, 110));
    return;
  }
  if (part == PiecePart::FaceAlarm) {  // a wobbly line and a drop of sweat
    float px = fx - 0.12f * s, py = fy + 0.22f * s;
    for (int i = 1; i <= 4; ++i) {
      float nx = fx - 0.12f * s + i * 0.06f * s, ny = fy + 0.22f * s + ((i & 1) ? -0.025f : 0.0f) * s;
      cv.FillLine(px, py, nx, ny, w, ink);
      px = nx;
      py = ny;
    }
    float dx = fx + dropSide * 0.52f * s, dy = fy - 0.14f * s, r = 0.06f * s;
    Px drop = Rgb(140, 205, 255);
    float pts[] = {dx - r * 0.95f, dy - r * 0.3f, dx, dy - 2.3f * r, dx + r * 0.95f, dy - r * 0.3f};
    cv.FillPolygon(pts, 3, drop);
    cv.FillCircle(dx, dy, r, drop);
    cv.FillCircle(dx - 0.3f * r, dy + 0.1f * r, 0.3f * r, white);
    return;
  }
  switch (st.mouth) {
    case Mouth::Smile: cv.FillArc(fx, fy + 0.08f * s, 0.12f * s, 0.55f, engine::kPi - 0.55f, w, ink); break;
    case Mouth::Tiny: cv.FillArc(fx, fy + 0.12f * s, 0.065f * s, 0.45f, engine::kPi - 0.45f, w, ink); break;
    case Mouth::Cat:
      cv.FillArc(fx - 0.055f * s, fy + 0.15f * s, 0.055f * s, 0.1f, engine::kPi - 0.1f, w * 0.9f, ink);
      cv.FillArc(fx + 0.055f * s, fy + 0.15f * s, 0.055f * s, 0.1f, engine::kPi - 0.1f, w * 0.9f, ink);
      break;
    case Mouth::Open: {  // a half disc with a tongue
      float r = 0.1f * s, cy = fy + my - 0.03f * s;
      auto mouth = [=](float x, float y) { return std::max(sdf::Circle(x, y, fx, cy, r), cy - y); };
      cv.Fill(fx - r, cy, fx + r, cy + r, mouth, ink);
      cv.Paint(fx - r, cy, fx + r, cy + r,
               [=](float x, float y) { return std::max(mouth(x, y), sdf::Circle(x, y, fx, cy + r, 0.55f * r)); },
               [](float, float) { return Rgb(235, 95, 110); });
      break;
    }
  }
}

// Where a skin-0 face's features are drawn, in pixels of its face sprite (y down). The piece puts
// the sprite's centre at its face offset, which for several kinds is on or past the rim; the
// features go two thirds of the way out along that offset, and no further than leaves the whole
// face on the body.
std::pair<float, float> ZumblyFeatureCentre(int kind) {
  const engine::Vector2 off = ZumblyFaceOffset(kind);
  const float pxPerUnit = kPieceDiameter / 2.0f;
  float cx = off.x * pxPerUnit * (2.0f / 3.0f), cy = off.y * pxPerUnit * (2.0f / 3.0f);  // y up here
  const BodyFrame f = FrameOf(0, kind);
  const float halfW = 0.6f * kZumblyFaceSize + 6.0f, halfH = 0.36f * kZumblyFaceSize + 6.0f;
  if (f.corner >= f.hx) {  // round: keep within a circle
    float d = Len(cx, cy), limit = f.hx - halfW;
    if (d > limit) {
      cx *= limit / d;
      cy *= limit / d;
    }
  } else {
    cx = std::clamp(cx, -(f.hx - halfW), f.hx - halfW);
    cy = std::clamp(cy, -(f.hy - halfH), f.hy - halfH);
  }
  return {kZumblyFace / 2.0f + cx - off.x * pxPerUnit, kZumblyFace / 2.0f - cy + off.y * pxPerUnit};
}

std::shared_ptr<engine::Texture> DrawFaceSprite(int skin, int kind, PiecePart part) {
  const FaceStyle st = StyleOf(skin);
  if (skin == 0) {
    Canvas cv(kZumblyFace, kZumblyFace);
    auto [fx, fy] = ZumblyFeatureCentre(kind);
    DrawFace(cv, fx, fy, kZumblyFaceSize, st, part, ZumblyFaceOffset(kind).x > 0.3f ? -1.0f : 1.0f);
    return std::move(cv).ToTexture();
  }
  Canvas cv(kBigFrame, kBigFrame);
  DrawFace(cv, kBigFrame / 2.0f, kBigFrame / 2.0f + 4.0f, 118.0f, st, part);
  return std::move(cv).ToTexture();
}

std::shared_ptr<engine::Texture> DrawGlasses() {
  Canvas cv(kBigFrame, kBigFrame);
  // Lenses over the eyes of the skin-2 face (size 118 at the frame's centre, 4 px down).
  const float s = 118.0f, cy = kBigFrame / 2.0f + 4.0f - 0.05f * s, r = 24.0f;
  const Px rim = Rgb(62, 40, 30), lens = Rgb(220, 240, 255, 0.3f);
  for (float side : {-1.0f, 1.0f}) {
    float cx = kBigFrame / 2.0f + side * 0.30f * s;
    cv.FillCircle(cx, cy, r, lens);
    cv.Fill(cx - r - 4, cy - r - 4, cx + r + 4, cy + r + 4,
            [=](float x, float y) { return std::fabs(sdf::Circle(x, y, cx, cy, r)) - 2.8f; }, rim);
    // A glint on each lens.
    cv.FillArc(cx, cy, r - 7.0f, 3.6f, 4.3f, 3.0f, Rgb(255, 255, 255, 0.8f));
    // Temples out to the sides.
    cv.FillLine(cx + side * r, cy - 3.0f, cx + side * (r + 20.0f), cy - 8.0f, 5.0f, rim);
  }
  cv.FillArc(kBigFrame / 2.0f, cy + 4.0f, 12.0f, 3.55f, 5.87f, 5.0f, rim);  // the bridge
  return std::move(cv).ToTexture();
}

}  // namespace

std::vector<NamedArt> DrawBodies(int skin, ColorVision palette) {
  std::vector<NamedArt> out;
  for (int kind = 0; kind < kArtKindCount; ++kind)
    out.push_back({PieceSpriteName(skin, kind, PiecePart::Body), DrawBody(skin, kind, palette)});
  return out;
}

std::vector<NamedArt> DrawSkinSet(int skin) {
  // Each picture of the layout once: the faces of skins 1..11 are one picture for every kind.
  std::vector<NamedArt> out;
  std::map<int, std::shared_ptr<engine::Texture>> drawn;
  for (const ArtLayout& l : SkinSetLayout(skin)) {
    std::shared_ptr<engine::Texture>& t = drawn[l.picture];
    if (!t) t = DrawSkinPicture(skin, l, ColorVision::Off);
    out.push_back({l.name, t});
  }
  return out;
}

std::vector<ArtLayout> SkinSetLayout(int skin) {
  std::vector<ArtLayout> out;
  static constexpr PiecePart kFaces[] = {PiecePart::FaceOpen, PiecePart::FaceClosed, PiecePart::FaceCollision,
                                         PiecePart::FaceAlarm};
  const int body = skin == 0 ? kZumblyFrame : kBigFrame, face = skin == 0 ? kZumblyFace : kBigFrame;
  int pictures = skin == 0 ? 0 : 4;  // skins 1..11: the four shared faces come first
  for (int kind = 0; kind < kArtKindCount; ++kind) {
    out.push_back({PieceSpriteName(skin, kind, PiecePart::Body), body, body, pictures++, kind, PiecePart::Body});
    for (int i = 0; i < 4; ++i)
      out.push_back({PieceSpriteName(skin, kind, kFaces[i]), face, face, skin == 0 ? pictures++ : i, kind, kFaces[i]});
  }
  if (skin == 2) out.push_back({"fruit/2/glasses", kBigFrame, kBigFrame, pictures++});
  return out;
}

std::shared_ptr<engine::Texture> DrawSkinPicture(int skin, const ArtLayout& picture, ColorVision palette) {
  if (picture.kind < 0) return DrawGlasses();
  if (picture.part == PiecePart::Body) return DrawBody(skin, picture.kind, palette);
  // The faces of skins 1..11 are one picture for every kind, drawn as kind 0's.
  return DrawFaceSprite(skin, skin != 0 ? 0 : picture.kind, picture.part);
}

}  // namespace zumbly::art

namespace zumbly {
EmblemPlace EmblemPlaceOf(int skin, int kind) { return art::EmblemPlaceIn(skin, kind); }
}  // namespace zumbly
