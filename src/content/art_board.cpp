// The board, effects, interface icons and the studio logo.
#include <array>
#include <functional>

#include "content/art_canvas.h"

namespace zumbly::art {

namespace {

const Px kInk = Rgb(60, 40, 52);
const Px kWhite{1, 1, 1, 1};

using Texture = std::shared_ptr<engine::Texture>;

// A small fixed sequence for placing bubbles and puffs: the same picture on every run.
struct Lcg {
  uint32_t s;
  float Next() {
    s = s * 1664525u + 1013904223u;
    // Drops the low 8 bits and divides the remaining 24-bit number by 2^24, which a float holds
    // exactly, so the result is at least 0 and always below 1.
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
};

// Paints shape `d` with an ink outline of width `line` and then its fill.
template <class Sdf, class Shade>
void Outlined(Canvas& cv, float x0, float y0, float x1, float y1, Sdf d, Shade shade, float line, Px ink = kInk) {
  // Taking `line` off the distance moves the edge outward by that many pixels. The ink fills the
  // whole grown shape, not just a rim, so the fill has to come second and be opaque to hide it.
  cv.Fill(x0 - line, y0 - line, x1 + line, y1 + line, [&](float x, float y) { return d(x, y) - line; }, ink);
  cv.Paint(x0, y0, x1, y1, d, shade);
}
auto Flat(Px c) {
  return [c](float, float) { return c; };
}

Texture Background() {
  Canvas cv(270, 480);
  const Px top = Rgb(255, 243, 226), bottom = Rgb(232, 222, 250);
  // A constant distance of -1 gives coverage clamp(0.5 + 1) = 1 at every pixel, so the picture is
  // filled up to its border without a softened edge.
  cv.Paint(0, 0, 270, 480, [](float, float) { return -1.0f; },
           [&](float, float y) { return Mix(top, bottom, Smoothstep(0.0f, 480.0f, y)); });
  Lcg rng{7};
  for (int i = 0; i < 14; ++i) {
    // Each bubble takes three numbers in the order x, y, r; an extra draw or another order moves
    // every later bubble.
    float x = rng.Next() * 270, y = rng.Next() * 480, r = 10 + rng.Next() * 34;
    cv.FillCircle(x, y, r, WithAlpha(kWhite, 0.22f));
    cv.FillCircle(x - r * 0.35f, y - r * 0.35f, r * 0.22f, WithAlpha(kWhite, 0.3f));
  }
  return std::move(cv).ToTexture();
}

// The box's wood: a rounded profile across the plank and a gentle grain along it. `along` runs
// the plank's length; the grain repeats every 64 px so the plank tiles.
Px Plank(float across, float width, float along) {
  const Px base = Rgb(222, 168, 116), light = Rgb(246, 206, 160), dark = Rgb(160, 108, 70);
  float u = across / width;  // 0..1
  Px c = base;
  // A light streak centred at 30 % of the width that fades out 18 % to either side, so from u =
  // 0.12 to 0.48.
  c = Mix(c, light, 0.8f * (1.0f - Smoothstep(0.0f, 0.18f, std::fabs(u - 0.3f))));
  // Shadow towards both edges, up to 0.7 on the far one and 0.5 on the near one. The two ranges do
  // not meet, so the sum never exceeds 0.7.
  c = Mix(c, dark, Smoothstep(0.72f, 1.0f, u) * 0.7f + (1.0f - Smoothstep(0.0f, 0.08f, u)) * 0.5f);
  // `across` only bends the phase, so it does not disturb the repeat. The 512 px of Wall and Floor
  // hold exactly 8 periods; a different period must divide 512 too.
  float grain = std::sin(along * 2.0f * engine::kPi / 64.0f + 3.0f * std::sin(across * 0.23f));
  return Darken(c, 0.05f * (grain * 0.5f + 0.5f));
}

Texture Wall() {
  Canvas cv(64, 512);
  cv.Paint(0, 0, 64, 512, [](float, float) { return -1.0f; }, [](float x, float y) { return Plank(x, 64, y); });
  return std::move(cv).ToTexture();
}

// The same plank as Wall, turned by swapping the coordinates: here y runs across the 64 px and x
// along the grain.
Texture Floor() {
  Canvas cv(512, 64);
  cv.Paint(0, 0, 512, 64, [](float, float) { return -1.0f; }, [](float x, float y) { return Plank(y, 64, x); });
  return std::move(cv).ToTexture();
}

Texture DropPoint() {
  Canvas cv(64, 64);
  const float pts[] = {12, 14, 52, 14, 32, 50};
  // Sampling at y - 3 shifts the triangle 3 px down, and taking off 4 grows it with rounded
  // corners. It is painted first so that the pointer lies on top.
  cv.Fill(6, 10, 58, 58, [&](float x, float y) { return sdf::Polygon(x, y - 3, pts, 3) - 4.0f; },
          Rgb(0, 0, 0, 0.18f));  // soft drop shadow
  Outlined(cv, 12, 14, 52, 50, [&](float x, float y) { return sdf::Polygon(x, y, pts, 3) - 3.0f; }, Flat(kWhite),
           3.0f);
  return std::move(cv).ToTexture();
}

Texture AimDot() {
  Canvas cv(16, 16);
  cv.FillCircle(8, 8, 5.5f, WithAlpha(kWhite, 0.9f));
  return std::move(cv).ToTexture();
}

Texture AimLine() {
  Canvas cv(16, 64);
  // Dots 32 px apart with 16 px left at either end, so stacked copies keep the spacing: after 48
  // the next dot falls at 64 + 16 = 80.
  for (float y : {16.0f, 48.0f}) cv.FillCircle(8, y, 4.5f, WithAlpha(kWhite, 0.9f));
  return std::move(cv).ToTexture();
}

Texture DeadlineLine() {
  Canvas cv(512, 16);
  for (int i = 0; i < 16; ++i) {
    // One dash per 32 px cell. With its round caps the first covers 6 to 26, which leaves 12 px
    // gaps, also between the last dash and a repeated copy.
    float x = i * 32.0f + 6.0f;
    cv.FillLine(x + 3, 8, x + 17, 8, 6, Rgb(232, 60, 66, 0.95f));
  }
  return std::move(cv).ToTexture();
}

Texture WarningBand() {
  Canvas cv(512, 64);
  cv.Paint(0, 0, 512, 64, [](float, float) { return -1.0f; }, [](float, float y) {
    // A bell curve around the middle row. At the outermost rows glow is below 0.01, so the band
    // fades out without a visible border.
    float t = (y - 32.0f) / 14.0f;
    float glow = std::exp(-t * t);
    return Px{1.0f, 0.25f + 0.5f * glow * glow, 0.25f + 0.4f * glow * glow, 0.9f * glow};
  });
  return std::move(cv).ToTexture();
}

// Frame i of 4 of the merge puff: a ring of round puffs that swells, breaks up and fades.
Texture CloudFrame(int i) {
  Canvas cv(128, 128);
  // Frames 0 to 3 map to t = 0 to 1 and t drives everything below, so another frame count needs a
  // new divisor here as well as a new loop bound in BoardArt.
  const float t = i / 3.0f;
  const float alpha = 1.0f - 0.65f * t;
  const Px lit = Rgb(255, 255, 255, alpha), shade = Rgb(214, 220, 236, alpha);
  auto colour = [&](float, float y) { return Mix(lit, shade, Smoothstep(40.0f, 110.0f, y)); };
  for (int k = 0; k < 7; ++k) {
    float a = k * 2.0f * engine::kPi / 7.0f + 0.4f;
    // The puffs move from 14 to 44 px off the centre while r goes 22, 22.7, 20.2, 14. Neighbours
    // sit about 0.87 d apart, so they still overlap in frame 2 (30 against 40) and are separate in
    // frame 3 (38 against 28).
    float d = 14.0f + 30.0f * t, r = (22.0f + 6.0f * t) * (1.0f - 0.5f * t * t);
    float cx = 64 + d * std::cos(a), cy = 64 + d * std::sin(a);
    cv.Paint(cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return sdf::Circle(x, y, cx, cy, r); }, colour);
  }
  // Closes the middle while the ring is tight. From frame 2 on it stays open, a hole of about 34 -
  // 20 = 14 px radius.
  if (i < 2) cv.Paint(36, 36, 92, 92, [](float x, float y) { return sdf::Circle(x, y, 64, 64, 26); }, colour);
  return std::move(cv).ToTexture();
}

Texture Sparkle() {
  Canvas cv(32, 32);
  cv.Paint(0, 0, 32, 32, [](float x, float y) { return sdf::Circle(x, y, 16, 16, 15); }, [](float x, float y) {
    float r = Len(x - 16, y - 16) / 15.0f;
    return WithAlpha(kWhite, 0.35f * (1 - r) * (1 - r));
  });
  const float pts[] = {16, 1, 19, 13, 31, 16, 19, 19, 16, 31, 13, 19, 1, 16, 13, 13};
  cv.FillPolygon(pts, 8, kWhite);
  return std::move(cv).ToTexture();
}

Texture SoftDot() {
  Canvas cv(32, 32);
  cv.Paint(0, 0, 32, 32, [](float x, float y) { return sdf::Circle(x, y, 16, 16, 15); }, [](float x, float y) {
    // Paint also visits pixels up to half a pixel outside the radius of 15, where the ratio passes
    // 1. The clamp makes them fully clear instead of letting the squared falloff rise again.
    float r = std::min(1.0f, Len(x - 16, y - 16) / 15.0f);
    return WithAlpha(kWhite, (1 - r * r) * (1 - r * r));
  });
  return std::move(cv).ToTexture();
}

Texture Coin() {
  Canvas cv(64, 64);
  const Px rim = Rgb(204, 138, 22), face = Rgb(255, 200, 44), bright = Rgb(255, 232, 130);
  cv.FillCircle(32, 32, 30, rim);
  cv.Paint(5, 5, 59, 59, [](float x, float y) { return sdf::Circle(x, y, 32, 31, 25); },
           [&](float x, float y) { return Mix(bright, face, Smoothstep(10, 40, Len(x - 24, y - 22))); });
  // The absolute value turns the disc into a ring: 1.3 px to either side of radius 20, so 2.6 px
  // wide.
  cv.Fill(0, 0, 64, 64, [](float x, float y) { return std::fabs(sdf::Circle(x, y, 32, 31, 20)) - 1.3f; },
          Darken(face, 0.18f));
  float star[20];
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, alternating between tips at 13 px and notches at 5.5, give
    // five points. Starting at -pi/2 puts the first tip at the top, as y grows downwards.
    float a = i * engine::kPi / 5.0f - engine::kPi / 2.0f, r = (i & 1) ? 5.5f : 13.0f;
    star[2 * i] = 32 + r * std::cos(a);
    star[2 * i + 1] = 32 + r * std::sin(a);
  }
  float shadow[20];
  for (int i = 0; i < 20; ++i) shadow[i] = star[i] + 1.5f;
  cv.FillPolygon(shadow, 10, Darken(face, 0.3f));
  cv.FillPolygon(star, 10, Rgb(255, 244, 190));
  cv.FillArc(32, 32, 24, 3.5f, 4.4f, 3.5f, WithAlpha(kWhite, 0.8f));
  return std::move(cv).ToTexture();
}

Texture ShopIcon() {
  Canvas cv(96, 96);
  const Px bag = Rgb(255, 138, 92);
  // Handle first, so the bag covers its ends.
  cv.Fill(0, 0, 96, 60, [](float x, float y) { return sdf::Arc(x, y, 48, 38, 15, engine::kPi, 2 * engine::kPi, 6) - 3.5f; },
          kInk);
  // Lies over an ink stroke of 6 + 2 * 3.5 = 13 px, which leaves a 3.5 px outline. With y down, pi
  // to 2 pi is the upper half.
  cv.FillArc(48, 38, 15, engine::kPi, 2 * engine::kPi, 6, Rgb(255, 226, 200));
  const float body[] = {20, 34, 76, 34, 82, 84, 14, 84};
  Outlined(cv, 14, 34, 82, 84, [&](float x, float y) { return sdf::Polygon(x, y, body, 4) - 2.0f; },
           [&](float, float y) { return Mix(Lighten(bag, 0.2f), bag, Smoothstep(34, 84, y)); }, 3.5f);
  cv.FillCircle(48, 58, 7, Rgb(255, 230, 120));  // a coin badge on the bag
  cv.FillArc(28, 44, 6, 3.3f, 4.6f, 3, WithAlpha(kWhite, 0.7f));
  return std::move(cv).ToTexture();
}

Texture RankingIcon() {
  Canvas cv(96, 96);
  const Px gold = Rgb(255, 196, 46);
  for (float side : {-1.0f, 1.0f}) {  // handles
    float cx = 48 + side * 24;
    cv.Fill(0, 0, 96, 96, [=](float x, float y) { return std::fabs(sdf::Circle(x, y, cx, 32, 10)) - 6.5f; }, kInk);
    cv.Fill(0, 0, 96, 96, [=](float x, float y) { return std::fabs(sdf::Circle(x, y, cx, 32, 10)) - 3.0f; }, gold);
  }
  auto cup = [](float x, float y) {
    const float pts[] = {24, 16, 72, 16, 66, 44, 30, 44};
    // The minimum of two distances joins the tapered cup and its round bottom into one shape, so
    // Outlined draws no ink line where they meet.
    return std::min(sdf::Polygon(x, y, pts, 4), sdf::Circle(x, y, 48, 40, 18)) - 1.0f;
  };
  auto stem = [](float x, float y) {
    return std::min(sdf::RoundBox(x, y, 48, 64, 5, 8, 2), sdf::RoundBox(x, y, 48, 78, 20, 7, 4));
  };
  Outlined(cv, 28, 56, 68, 85, stem, Flat(Darken(gold, 0.12f)), 3.5f);
  Outlined(cv, 24, 16, 72, 58, cup, [&](float x, float) { return Mix(Lighten(gold, 0.35f), gold, Smoothstep(24, 56, x)); },
           3.5f);
  cv.FillLine(36, 24, 38, 40, 4, WithAlpha(kWhite, 0.7f));
  return std::move(cv).ToTexture();
}

Texture SettingsIcon() {
  Canvas cv(96, 96);
  auto gear = [](float x, float y) {
    float dx = x - 48, dy = y - 48;
    const float step = 2.0f * engine::kPi / 8.0f;
    // Folds eight teeth into one: k is the tooth direction nearest to the point, and turning the
    // point back by k brings that tooth onto the x axis. A point at 50 degrees gives k = 45 and is
    // tested at 5.
    float a = std::atan2(dy, dx), k = std::round(a / step) * step;
    float rx = dx * std::cos(k) + dy * std::sin(k), ry = -dx * std::sin(k) + dy * std::cos(k);
    float tooth = sdf::RoundBox(rx, ry, 30, 0, 8, 7, 3);
    float g = std::min(Len(dx, dy) - 27.0f, tooth);
    // The maximum with 11 - distance cuts a hole of radius 11. Outlined grows the shape inwards
    // there as well, so its ink leaves an opening of 7.5 px.
    return std::max(g, 11.0f - Len(dx, dy));
  };
  Outlined(cv, 8, 8, 88, 88, gear, [](float x, float y) {
    return Mix(Rgb(190, 206, 226), Rgb(128, 148, 178), Smoothstep(20, 80, (x + y) * 0.5f));
  }, 3.5f);
  return std::move(cv).ToTexture();
}

Texture SkinIcon() {
  Canvas cv(96, 96);
  const float shirt[] = {34, 16, 40, 20, 56, 20, 62, 16, 84, 30, 76, 44, 68, 40, 68, 82, 28, 82, 28, 40, 20, 44, 12, 30};
  Outlined(cv, 12, 16, 84, 82, [&](float x, float y) { return sdf::Polygon(x, y, shirt, 12) - 1.5f; },
           [](float x, float) { return Mix(Rgb(140, 206, 255), Rgb(96, 168, 240), Smoothstep(20, 80, x)); }, 3.5f);
  // A heart on the chest: what makes it a costume and not laundry.
  const Px heart = Rgb(255, 110, 150);
  const float pts[] = {38, 52, 48, 64, 58, 52, 48, 47};
  cv.FillPolygon(pts, 4, heart);
  cv.FillCircle(43, 48.5f, 5.6f, heart);
  cv.FillCircle(53, 48.5f, 5.6f, heart);
  return std::move(cv).ToTexture();
}

Texture RedDot() {
  Canvas cv(32, 32);
  cv.FillCircle(16, 16, 14, kWhite);
  cv.Paint(0, 0, 32, 32, [](float x, float y) { return sdf::Circle(x, y, 16, 16, 11.5f); },
           [](float x, float y) { return Mix(Rgb(255, 110, 100), Rgb(226, 36, 44), Smoothstep(4, 18, Len(x - 12, y - 11))); });
  return std::move(cv).ToTexture();
}

Texture NextFrame() {
  Canvas cv(160, 160);
  cv.FillCircle(80, 82, 76, Rgb(0, 0, 0, 0.12f));
  cv.FillCircle(80, 80, 74, Rgb(255, 255, 255, 0.55f));
  cv.Fill(0, 0, 160, 160, [](float x, float y) { return std::fabs(sdf::Circle(x, y, 80, 80, 71)) - 3.5f; },
          Rgb(255, 255, 255));
  for (int i = 0; i < 24; ++i) {  // a dotted inner ring
    float a = i * 2.0f * engine::kPi / 24.0f;
    cv.FillCircle(80 + 60 * std::cos(a), 80 + 60 * std::sin(a), 2.0f, Rgb(255, 255, 255, 0.8f));
  }
  return std::move(cv).ToTexture();
}

Texture HangerLight() {
  Canvas cv(128, 128);
  cv.Paint(0, 0, 128, 128, [](float x, float y) { return sdf::Circle(x, y, 64, 70, 58); }, [](float x, float y) {
    float r = std::min(1.0f, Len(x - 64, y - 70) / 58.0f);
    return Rgb(255, 222, 120, 0.85f * (1 - r));
  });
  cv.FillLine(64, 0, 64, 40, 3, kInk);  // the cord
  Outlined(cv, 42, 50, 86, 94, [](float x, float y) { return sdf::Circle(x, y, 64, 72, 22); },
           [](float x, float y) { return Mix(Rgb(255, 253, 230), Rgb(255, 206, 80), Smoothstep(2, 26, Len(x - 57, y - 65))); },
           3.0f);
  // Drawn last because the cap covers both the end of the cord and the top of the bulb.
  Outlined(cv, 52, 38, 76, 54, [](float x, float y) { return sdf::RoundBox(x, y, 64, 46, 11, 8, 3); },
           Flat(Rgb(140, 118, 108)), 3.0f);
  return std::move(cv).ToTexture();
}

Texture Panel() {
  Canvas cv(128, 128);
  // Shadow, rim and face go from back to front. The shadow ends at y = 127 and the rim at 124, so
  // 3 px of shadow show below.
  cv.FillRoundBox(64, 66, 62, 61, 24, Rgb(120, 80, 60, 0.25f));
  cv.FillRoundBox(64, 63, 62, 61, 24, Rgb(236, 206, 176));
  cv.Paint(0, 0, 128, 128, [](float x, float y) { return sdf::RoundBox(x, y, 64, 62, 57, 56, 20); },
           [](float, float y) { return Mix(Rgb(255, 252, 246), Rgb(255, 244, 230), Smoothstep(10, 120, y)); });
  return std::move(cv).ToTexture();
}

Texture Button() {
  Canvas cv(128, 64);
  // The darker base ends at y = 63 and the face at 56, which leaves a 7 px lip below the button.
  cv.FillRoundBox(64, 34, 62, 29, 28, Rgb(204, 112, 28));
  cv.Paint(0, 0, 128, 64, [](float x, float y) { return sdf::RoundBox(x, y, 64, 30, 60, 26, 26); },
           [](float, float y) { return Mix(Rgb(255, 196, 92), Rgb(255, 156, 44), Smoothstep(6, 54, y)); });
  cv.FillRoundBox(64, 15, 44, 5, 5, WithAlpha(kWhite, 0.45f));
  return std::move(cv).ToTexture();
}

// ---- the studio mark: "ZUMBLY" in round strokes, each letter in a piece colour, under a
// little round mascot.

struct Stroke {
  bool arc;
  float ax, ay, bx, by;  // a line from a to b, or an arc: centre (ax, ay), radius bx, angle span by
  float a0 = 0;          // arc start angle
};

// Distance to the nearest centre line of the letter placed at (ox, oy). Strokes have width 0 here
// and the caller subtracts the thickness, so one function serves both outline and fill.
float LetterSdf(const std::vector<Stroke>& strokes, float ox, float oy, float w, float h, float x, float y) {
  float d = 1e9f;
  for (const Stroke& s : strokes) {
    if (s.arc) {
      // Scaled by the height alone, so an arc stays circular whatever the letter's width: 0.25
      // becomes 20 px at h = 80.
      float r = s.bx * h;
      d = std::min(d, sdf::Arc(x, y, ox + s.ax * w, oy + s.ay * h, r, s.a0, s.a0 + s.by, 0.0f));
    } else {
      d = std::min(d, sdf::Line(x, y, ox + s.ax * w, oy + s.ay * h, ox + s.bx * w, oy + s.by * h, 0.0f));
    }
  }
  return d;
}

Texture Logo() {
  Canvas cv(512, 256);
  const float pi = engine::kPi;
  // Letter strokes in a unit box (y down); arcs are sized by the letter's height.
  const std::vector<std::vector<Stroke>> letters = {
      {{false, 0, 0, 1, 0}, {false, 1, 0, 0, 1}, {false, 0, 1, 1, 1}},                                  // Z
      {{false, 0, 0, 0, 0.6f}, {false, 1, 0, 1, 0.6f}, {true, 0.5f, 0.6f, 0.4f, pi, 0}},               // U
      {{false, 0, 1, 0, 0}, {false, 0, 0, 0.5f, 0.62f}, {false, 0.5f, 0.62f, 1, 0}, {false, 1, 0, 1, 1}},  // M
      {{false, 0, 0, 0, 1},
       {false, 0, 0, 0.45f, 0},
       {false, 0, 0.5f, 0.5f, 0.5f},
       {false, 0, 1, 0.5f, 1},
       {true, 0.45f, 0.25f, 0.25f, pi, -pi / 2},
       {true, 0.5f, 0.75f, 0.25f, pi, -pi / 2}},          // B
      {{false, 0, 0, 0, 1}, {false, 0, 1, 0.9f, 1}},     // L
      {{false, 0, 0, 0.5f, 0.5f}, {false, 1, 0, 0.5f, 0.5f}, {false, 0.5f, 0.5f, 0.5f, 1}},  // Y
  };
  const float widths[] = {50, 54, 64, 48, 42, 54};
  const int colours[] = {7, 1, 5, 3, 6, 10};
  const float h = 80, top = 140, thick = 20, line = 5, gap = 11;
  // Six letters have five gaps, so the sum starts one gap short: 312 + 6 * 20 + 6 * 11 - 11 = 487.
  float total = -gap;
  for (float w : widths) total += w + thick + gap;
  // Widths are measured between centre lines, so half a stroke is added to the left margin: 12.5 +
  // 10 = 22.5.
  float x = (512 - total) / 2 + thick / 2;
  std::vector<float> xs;
  for (float w : widths) {
    xs.push_back(x);
    x += w + thick + gap;
  }
  // Outlines of every letter first, so that no letter's outline cuts into its neighbour.
  for (size_t i = 0; i < letters.size(); ++i) {
    float ox = xs[i], w = widths[i];
    // The outline is 5 px wider than the fill and sampled at py - 4, so it hangs lower: 9 px below
    // the letter and 1 px above. It ends at 220 + 15 + 4 = 239, just within the box that reaches
    // 240.
    cv.Fill(ox - thick, top - thick, ox + w + thick, top + h + thick,
            [&](float px, float py) { return LetterSdf(letters[i], ox, top, w, h, px, py - 4) - thick / 2 - line; },
            kInk);
  }
  for (size_t i = 0; i < letters.size(); ++i) {
    float ox = xs[i], w = widths[i];
    Px c = ToPx(KindColor(colours[i]));
    cv.Paint(ox - thick, top - thick, ox + w + thick, top + h + thick,
             [&](float px, float py) { return LetterSdf(letters[i], ox, top, w, h, px, py) - thick / 2; },
             [&](float, float py) { return Mix(Lighten(c, 0.35f), c, Smoothstep(top - 6, top + 30, py)); });
  }
  // The mascot: a round sunflower-coloured piece peeking over the letters.
  const Px body = ToPx(KindColor(5));
  Outlined(cv, 208, 22, 304, 118, [](float px, float py) { return sdf::Circle(px, py, 256, 70, 48); },
           [&](float px, float py) { return Mix(Lighten(body, 0.3f), body, Smoothstep(10, 50, Len(px - 240, py - 52))); },
           5.0f);
  for (float side : {-1.0f, 1.0f}) {
    cv.FillCircle(256 + side * 16, 66, 6, kInk);
    cv.FillCircle(256 + side * 16 + 2, 63.5f, 2.2f, kWhite);
    cv.FillEllipse(256 + side * 28, 80, 7, 4, Rgb(255, 110, 140, 0.5f));
  }
  cv.FillArc(256, 76, 9, 0.5f, pi - 0.5f, 4, kInk);
  return std::move(cv).ToTexture();
}

Texture Missing() {
  Canvas cv(16, 16);
  // Squares of 4 px, black in the top left corner. Blend is called directly because the checks
  // need no softened edges, and full cover writes the colours exactly.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) cv.Blend(x, y, ((x / 4 + y / 4) & 1) ? Rgb(255, 0, 255) : Rgb(0, 0, 0), 1.0f);
  return std::move(cv).ToTexture();
}

}  // namespace

std::vector<ArtRecipe> BoardArt() {
  std::vector<ArtRecipe> out;
  // Only records the recipe; nothing is painted until `draw` runs. The width and height must match
  // the Canvas in the drawing function, since nothing here compares them.
  auto add = [&](std::string name, int w, int h, std::function<Texture()> draw) {
    out.push_back({std::move(name), w, h, std::move(draw)});
  };
  add("board/background", 270, 480, [] { return Background(); });
  add("board/wall", 64, 512, [] { return Wall(); });
  add("board/floor", 512, 64, [] { return Floor(); });
  add("board/drop_point", 64, 64, [] { return DropPoint(); });
  add("board/aim_dot", 16, 16, [] { return AimDot(); });
  add("board/aim_line", 16, 64, [] { return AimLine(); });
  add("board/deadline", 512, 16, [] { return DeadlineLine(); });
  add("board/warning", 512, 64, [] { return WarningBand(); });
  // `i` is captured by value, as the lambda runs after the loop variable is gone.
  for (int i = 0; i < 4; ++i) add("fx/cloud/" + std::to_string(i), 128, 128, [i] { return CloudFrame(i); });
  add("fx/particle", 32, 32, [] { return Sparkle(); });
  add("fx/particle2", 32, 32, [] { return SoftDot(); });
  add("missing", 16, 16, [] { return Missing(); });
  return out;
}

// As in BoardArt, building the list paints nothing, and its order is the order in which DrawAll
// hands the pictures out.
std::vector<ArtRecipe> InterfaceArt() {
  std::vector<ArtRecipe> out;
  auto add = [&](std::string name, int w, int h, std::function<Texture()> draw) {
    out.push_back({std::move(name), w, h, std::move(draw)});
  };
  add("ui/coin", 64, 64, [] { return Coin(); });
  add("ui/shop", 96, 96, [] { return ShopIcon(); });
  add("ui/ranking", 96, 96, [] { return RankingIcon(); });
  add("ui/settings", 96, 96, [] { return SettingsIcon(); });
  add("ui/skin", 96, 96, [] { return SkinIcon(); });
  add("ui/red_dot", 32, 32, [] { return RedDot(); });
  add("ui/next_frame", 160, 160, [] { return NextFrame(); });
  add("ui/hanger_light", 128, 128, [] { return HangerLight(); });
  add("ui/panel", 128, 128, [] { return Panel(); });
  add("ui/button", 128, 64, [] { return Button(); });
  add("logo/studio", 512, 256, [] { return Logo(); });
  return out;
}

}  // namespace zumbly::art
