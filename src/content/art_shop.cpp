// The shop's and the settings' pictures: each pack's banner, composed from that pack's own piece
// pictures over a backdrop in the pack's colours, and the switches, tabs, cards and icons of the
// two popups, in the board's palette.
#include <array>

#include <fmt/format.h>

#include "content/art_canvas.h"

namespace zumbly::art {

namespace {

const Px kInk = Rgb(60, 40, 52);
const Px kWhite{1, 1, 1, 1};
using Texture = std::shared_ptr<engine::Texture>;

Px PixelAt(const engine::Texture& t, int x, int y) {
  x = std::clamp(x, 0, t.width - 1);
  y = std::clamp(y, 0, t.height - 1);
  return ToPx(Rgba8::FromPacked(t.pixels[static_cast<size_t>(y) * t.width + x]));
}

// Bilinear sample, premultiplied while mixing so transparent edges do not darken.
Px Sample(const engine::Texture& t, float u, float v) {
  const float x = u * t.width - 0.5f, y = v * t.height - 0.5f;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  Px acc{0, 0, 0, 0};
  const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const Px p[4] = {PixelAt(t, x0, y0), PixelAt(t, x0 + 1, y0), PixelAt(t, x0, y0 + 1), PixelAt(t, x0 + 1, y0 + 1)};
  for (int i = 0; i < 4; ++i) {
    acc.r += p[i].r * p[i].a * w[i];
    acc.g += p[i].g * p[i].a * w[i];
    acc.b += p[i].b * p[i].a * w[i];
    acc.a += p[i].a * w[i];
  }
  if (acc.a > 0) acc = {acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, acc.a};
  return acc;
}

// Draws a texture with its centre at (cx, cy), `size` pixels across (square textures).
void DrawTexture(Canvas& cv, const engine::Texture* t, float cx, float cy, float size) {
  if (!t || t->pixels.empty()) return;
  const float h = size * 0.5f;
  const int x0 = std::max(0, static_cast<int>(cx - h)), x1 = std::min(cv.width, static_cast<int>(cx + h) + 1);
  const int y0 = std::max(0, static_cast<int>(cy - h)), y1 = std::min(cv.height, static_cast<int>(cy + h) + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float u = (x + 0.5f - (cx - h)) / size, v = (y + 0.5f - (cy - h)) / size;
      if (u < 0 || u > 1 || v < 0 || v > 1) continue;
      Px c = Sample(*t, u, v);
      if (c.a > 0.002f) cv.Blend(x, y, c, 1.0f);
    }
}

// The average colour of a texture's opaque pixels: the pack's own tone for its backdrop.
Px AverageColour(const engine::Texture* t) {
  if (!t || t->pixels.empty()) return Rgb(200, 200, 200);
  double r = 0, g = 0, b = 0, n = 0;
  for (uint32_t p : t->pixels) {
    Rgba8 c = Rgba8::FromPacked(p);
    if (c.a < 200) continue;
    r += c.r, g += c.g, b += c.b, n += 1;
  }
  if (n == 0) return Rgb(200, 200, 200);
  return Rgb(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

// A pill switch: a green track with the knob on the right (on), a grey one with it on the left.
Texture Switch(bool on) {
  Canvas cv(192, 96);
  const Px track = on ? ToPx(KindColor(3)) : Rgb(190, 180, 186);
  cv.FillRoundBox(96, 50, 88, 40, 40, Rgb(60, 30, 20, 0.22f));
  cv.FillRoundBox(96, 46, 88, 40, 40, kInk);
  cv.Paint(0, 0, 192, 96, [](float x, float y) { return sdf::RoundBox(x, y, 96, 46, 84, 36, 36); },
           [&](float, float y) { return Mix(Lighten(track, 0.25f), track, Smoothstep(10, 80, y)); });
  const float kx = on ? 140.0f : 52.0f;
  cv.FillCircle(kx, 48, 31, Rgb(60, 30, 20, 0.25f));
  cv.FillCircle(kx, 45, 31, kInk);
  cv.Paint(0, 0, 192, 96, [kx](float x, float y) { return sdf::Circle(x, y, kx, 45, 28); },
           [kx](float x, float y) { return Mix(kWhite, Rgb(236, 228, 222), Smoothstep(0, 36, Len(x - kx + 8, y - 37))); });
  return std::move(cv).ToTexture();
}

// A tab plate, white so that the tab control's colours tint it, rounded on top.
Texture TabPlate() {
  Canvas cv(256, 96);
  cv.FillRoundBox(128, 56, 122, 52, 26, kInk);
  cv.Paint(0, 0, 256, 96, [](float x, float y) { return sdf::RoundBox(x, y, 128, 58, 118, 50, 22); },
           [](float, float y) { return Mix(kWhite, Rgb(238, 232, 228), Smoothstep(6, 90, y)); });
  return std::move(cv).ToTexture();
}

// A pack's card: a cream plate with a soft rim (the banner sits in its upper part).
Texture Card() {
  Canvas cv(160, 160);
  cv.FillRoundBox(80, 83, 74, 74, 22, Rgb(60, 30, 20, 0.22f));
  cv.FillRoundBox(80, 79, 74, 74, 22, Rgb(214, 160, 112));
  cv.Paint(0, 0, 160, 160, [](float x, float y) { return sdf::RoundBox(x, y, 80, 78, 68, 68, 17); },
           [](float, float y) { return Mix(Rgb(255, 251, 242), Rgb(255, 238, 218), Smoothstep(0, 160, y)); });
  return std::move(cv).ToTexture();
}

// The golden glow around the pack in use.
Texture Glow() {
  Canvas cv(160, 160);
  cv.Fill(0, 0, 160, 160, [](float x, float y) { return std::fabs(sdf::RoundBox(x, y, 80, 80, 70, 70, 22)) - 6.0f; },
          Rgb(255, 200, 60));
  cv.Paint(0, 0, 160, 160, [](float x, float y) { return std::fabs(sdf::RoundBox(x, y, 80, 80, 70, 70, 22)) - 12.0f; },
           [](float x, float y) {
             float d = std::fabs(sdf::RoundBox(x, y, 80, 80, 70, 70, 22));
             return Rgb(255, 226, 120, std::clamp(1.0f - d / 12.0f, 0.0f, 1.0f) * 0.6f);
           });
  return std::move(cv).ToTexture();
}

// The drop-down's field: a white box with an ink rim and a down arrow at the right end.
Texture DropdownField() {
  Canvas cv(320, 80);
  cv.FillRoundBox(160, 40, 154, 34, 16, kInk);
  cv.FillRoundBox(160, 40, 150, 30, 13, kWhite);
  const float tri[6] = {270, 32, 298, 32, 284, 50};
  cv.FillPolygon(tri, 3, kInk);
  return std::move(cv).ToTexture();
}

// A list entry's plate: plain white rounded, tinted by its button's colour.
Texture ListEntry() {
  Canvas cv(256, 64);
  cv.FillRoundBox(128, 32, 124, 28, 12, Rgb(214, 196, 186));
  cv.FillRoundBox(128, 31, 121, 25, 10, kWhite);
  return std::move(cv).ToTexture();
}

// Setting icons: a note, a speaker with its waves, a phone shaking.
Texture MusicIcon() {
  Canvas cv(96, 96);
  cv.FillEllipse(32, 70, 13, 10, kInk);
  cv.FillEllipse(70, 62, 13, 10, kInk);
  cv.FillLine(43, 70, 43, 22, 7, kInk);
  cv.FillLine(81, 62, 81, 14, 7, kInk);
  const float beam[8] = {40, 18, 84, 10, 84, 24, 40, 32};
  cv.FillPolygon(beam, 4, kInk);
  return std::move(cv).ToTexture();
}

Texture SoundIcon() {
  Canvas cv(96, 96);
  const float body[12] = {14, 38, 30, 38, 52, 18, 52, 78, 30, 58, 14, 58};
  cv.FillPolygon(body, 6, kInk);
  cv.FillArc(52, 48, 16, -0.9f, 0.9f, 6, kInk);
  cv.FillArc(52, 48, 30, -0.9f, 0.9f, 6, kInk);
  return std::move(cv).ToTexture();
}

Texture VibrationIcon() {
  Canvas cv(96, 96);
  cv.FillRoundBox(48, 48, 18, 32, 6, kInk);
  cv.FillRoundBox(48, 46, 13, 24, 3, Rgb(190, 230, 255));
  for (float s : {-1.0f, 1.0f}) {
    cv.FillLine(48 + s * 28, 30, 48 + s * 34, 40, 5, kInk);
    cv.FillLine(48 + s * 34, 40, 48 + s * 28, 50, 5, kInk);
    cv.FillLine(48 + s * 28, 50, 48 + s * 34, 60, 5, kInk);
  }
  return std::move(cv).ToTexture();
}

Texture GlobeIcon() {
  Canvas cv(96, 96);
  cv.Fill(0, 0, 96, 96, [](float x, float y) { return std::fabs(sdf::Circle(x, y, 48, 48, 32)) - 3.5f; }, kInk);
  cv.Fill(0, 0, 96, 96, [](float x, float y) { return std::fabs(sdf::Ellipse(x, y, 48, 48, 14, 32)) - 3.0f; }, kInk);
  cv.FillLine(16, 48, 80, 48, 5, kInk);
  cv.FillLine(22, 32, 74, 32, 4, kInk);
  cv.FillLine(22, 64, 74, 64, 4, kInk);
  return std::move(cv).ToTexture();
}

// The name row: a person.
Texture NameIcon() {
  Canvas cv(96, 96);
  cv.FillCircle(48, 32, 17, kInk);
  cv.Fill(0, 0, 96, 96, [](float x, float y) { return std::max(sdf::Ellipse(x, y, 48, 86, 31, 30), y - 84.0f); }, kInk);
  return std::move(cv).ToTexture();
}

// Colour vision: an eye.
Texture EyeIcon() {
  Canvas cv(96, 96);
  auto lens = [](float x, float y) { return std::max(sdf::Circle(x, y, 48, 88, 54), sdf::Circle(x, y, 48, 8, 54)); };
  cv.Fill(0, 0, 96, 96, [&](float x, float y) { return std::fabs(lens(x, y)) - 3.5f; }, kInk);
  cv.FillCircle(48, 48, 15, kInk);
  cv.FillCircle(53, 43, 5, Rgb(255, 255, 255));
  return std::move(cv).ToTexture();
}

// Reduced motion: a wave calmed into a line.
Texture MotionIcon() {
  Canvas cv(96, 96);
  for (int i = 0; i < 3; ++i) {
    const float y = 26.0f + static_cast<float>(i) * 22.0f, amp = 9.0f - static_cast<float>(i) * 4.5f;
    float px = 12, py = y;
    for (int k = 1; k <= 24; ++k) {
      const float x = 12.0f + static_cast<float>(k) * 3.0f;
      const float yy = y + amp * std::sin((x - 12.0f) * 0.11f);
      cv.FillLine(px, py, x, yy, 6, kInk);
      px = x, py = yy;
    }
  }
  return std::move(cv).ToTexture();
}

// The name row's OK: a tick.
Texture CheckIcon() {
  Canvas cv(96, 96);
  cv.FillLine(20, 50, 40, 70, 13, Rgb(255, 255, 255));
  cv.FillLine(40, 70, 76, 28, 13, Rgb(255, 255, 255));
  return std::move(cv).ToTexture();
}

}  // namespace

std::vector<ArtRecipe> ShopArt() {
  std::vector<ArtRecipe> out;
  auto add = [&](std::string name, int w, int h, std::function<Texture()> draw) {
    out.push_back({std::move(name), w, h, std::move(draw)});
  };
  add("ui/switch_on", 192, 96, [] { return Switch(true); });
  add("ui/switch_off", 192, 96, [] { return Switch(false); });
  add("ui/tab", 256, 96, [] { return TabPlate(); });
  add("ui/card", 160, 160, [] { return Card(); });
  add("ui/glow", 160, 160, [] { return Glow(); });
  add("ui/dropdown", 320, 80, [] { return DropdownField(); });
  add("ui/list_entry", 256, 64, [] { return ListEntry(); });
  add("ui/music", 96, 96, [] { return MusicIcon(); });
  add("ui/sound", 96, 96, [] { return SoundIcon(); });
  add("ui/vibration", 96, 96, [] { return VibrationIcon(); });
  add("ui/language", 96, 96, [] { return GlobeIcon(); });
  add("ui/name", 96, 96, [] { return NameIcon(); });
  add("ui/eye", 96, 96, [] { return EyeIcon(); });
  add("ui/motion", 96, 96, [] { return MotionIcon(); });
  add("ui/check", 96, 96, [] { return CheckIcon(); });
  return out;
}

// Three of the pack's own pieces, small to big, on a band in the pack's colours: what the board
// will look like in it. `piece` hands out that skin's textures by (kind, part).
Texture SkinBanner(int skin, const std::function<const engine::Texture*(int kind, std::string_view part)>& piece) {
  constexpr int W = kBannerWidth, H = kBannerHeight;
  Canvas cv(W, H);
  // Every pack keeps the kinds' colours on its pieces, so the band around them tells the packs
  // apart: a hue of its own around the colour wheel, toned by the pack's own mid-size piece.
  const Px tone = Mix(HueShift(Rgb(120, 200, 230), static_cast<float>(skin) * 30.0f), AverageColour(piece(5, "body")), 0.15f);
  const Px top = Lighten(tone, 0.45f), bottom = Mix(tone, Lighten(tone, 0.1f), 0.5f);
  cv.FillRoundBox(W * 0.5f, H * 0.5f, W * 0.5f - 2, H * 0.5f - 2, 22, kInk);
  cv.Paint(0, 0, W, H, [](float x, float y) { return sdf::RoundBox(x, y, W * 0.5f, H * 0.5f, W * 0.5f - 6, H * 0.5f - 6, 18); },
           [&](float x, float y) {
             Px c = Mix(top, bottom, Smoothstep(0, H, y));
             // Soft diagonal stripes.
             float s = std::sin((x + y) * 0.09f);
             return Mix(c, kWhite, s > 0.6f ? 0.12f : 0.0f);
           });
  // Pieces sit on a ground line; skin 0 draws its face apart, at the kind's face offset.
  struct Placed { int kind; float cx, size; };
  const std::array<Placed, 3> pieces{{{1, 62, 86}, {6, 168, 140}, {9, 268, 112}}};
  const float ground = H - 14.0f;
  for (const Placed& p : pieces) {
    const engine::Texture* body = piece(p.kind, "body");
    const engine::Texture* face = piece(p.kind, "face_open");
    if (skin == 0) {
      // A skin-0 body fills its 200 px frame; its 208 px face sits at the face offset.
      const float k = p.size / 200.0f, cy = ground - p.size * 0.5f;
      engine::Vector2 off = ZumblyFaceOffset(p.kind);
      DrawTexture(cv, body, p.cx, cy, p.size);
      DrawTexture(cv, face, p.cx + off.x * 100.0f * k, cy - off.y * 100.0f * k, 208.0f * k);
    } else {
      // Skins 1..11: a 256 frame holding a 200 body; the face shares the frame.
      const float frame = p.size * 256.0f / 200.0f, cy = ground - p.size * 0.5f;
      DrawTexture(cv, body, p.cx, cy, frame);
      DrawTexture(cv, face, p.cx, cy, frame);
      if (skin == 2) DrawTexture(cv, piece(-1, "glasses"), p.cx, cy, frame);
    }
  }
  return std::move(cv).ToTexture();
}

}  // namespace zumbly::art
