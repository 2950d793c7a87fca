// The little painter behind the generated art: shapes are signed distance functions in pixels
// (negative inside), painted with one pixel of anti-aliasing onto an RGBA canvas. Only the art
// files include this.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include "content/art.h"
#include "engine/render.h"

namespace zumbly::art {

// Straight-alpha colour, channels 0..1.
struct Px {
  float r = 0, g = 0, b = 0, a = 1;
};

inline Px ToPx(Rgba8 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
inline Px Rgb(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
inline Px Mix(Px x, Px y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Px Lighten(Px c, float t) { return Mix(c, {1, 1, 1, c.a}, t); }
inline Px Darken(Px c, float t) { return Mix(c, {0, 0, 0, c.a}, t); }
inline Px WithAlpha(Px c, float a) { return {c.r, c.g, c.b, a}; }
// Turns the hue by `degrees` and keeps value and saturation (for accent colours of a skin).
Px HueShift(Px c, float degrees);

inline float Smoothstep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Plain length: std::hypot guards against overflow we never meet and costs several times more.
inline float Len(float x, float y) { return std::sqrt(x * x + y * y); }

// Shapes. Every function returns the signed distance in pixels from (x, y) to the shape's edge.
namespace sdf {
inline float Circle(float x, float y, float cx, float cy, float r) { return Len(x - cx, y - cy) - r; }
// A box of half-size (hx, hy) with corners rounded by r (r = hx = hy gives a circle).
inline float RoundBox(float x, float y, float cx, float cy, float hx, float hy, float r) {
  float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
  return Len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
// A stroke of width w from a to b with round caps.
inline float Line(float x, float y, float ax, float ay, float bx, float by, float w) {
  float px = x - ax, py = y - ay, ex = bx - ax, ey = by - ay;
  float ee = ex * ex + ey * ey;
  float t = ee > 0 ? std::clamp((px * ex + py * ey) / ee, 0.0f, 1.0f) : 0.0f;
  return Len(px - ex * t, py - ey * t) - w * 0.5f;
}
// An axis-aligned ellipse; close to a true distance near the edge, which is all the edge needs.
inline float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
  float nx = (x - cx) / rx, ny = (y - cy) / ry;
  return (std::sqrt(nx * nx + ny * ny) - 1.0f) * std::min(rx, ry);
}
// A stroke of width w along the circle (cx, cy, R) from angle a0 to a1 (radians, y down, so
// angles grow clockwise on screen; a1 > a0), with round caps.
float Arc(float x, float y, float cx, float cy, float R, float a0, float a1, float w);
// A closed polygon, points as x0, y0, x1, y1, ...
float Polygon(float x, float y, const float* pts, int count);
}  // namespace sdf

class Canvas {
 public:
  // With room for one more column and row: the draw cache converts a picture in its own memory,
  // padded by a clear column and row.
  Canvas(int w, int h) : width(w), height(h) {
    pixels.reserve(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1));
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
  }

  // Source-over blend of c at coverage `cover`; an opaque full cover writes c exactly.
  void Blend(int x, int y, Px c, float cover);

  // Paints shade(x, y) wherever sdf(x, y) < 0.5, over the pixel box [x0, x1) x [y0, y1)
  // (clipped to the canvas). Pixel centres sit at half-pixel positions.
  template <class Sdf, class Shade>
  void Paint(float x0, float y0, float x1, float y1, Sdf&& sdf, Shade&& shade) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int ix1 = std::min(width, static_cast<int>(std::ceil(x1)) + 1);
    int iy1 = std::min(height, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y) {
      for (int x = ix0; x < ix1; ++x) {
        float px = x + 0.5f, py = y + 0.5f;
        float cover = std::clamp(0.5f - sdf(px, py), 0.0f, 1.0f);
        if (cover <= 0.0f) continue;
        Blend(x, y, shade(px, py), cover);
      }
    }
  }
  template <class Sdf>
  void Fill(float x0, float y0, float x1, float y1, Sdf&& sdf, Px c) {
    Paint(x0, y0, x1, y1, sdf, [c](float, float) { return c; });
  }
  // Whole-canvas helpers for the common shapes.
  void FillCircle(float cx, float cy, float r, Px c);
  void FillLine(float ax, float ay, float bx, float by, float w, Px c);
  void FillArc(float cx, float cy, float R, float a0, float a1, float w, Px c);
  void FillEllipse(float cx, float cy, float rx, float ry, Px c);
  void FillPolygon(const float* pts, int count, Px c);
  void FillRoundBox(float cx, float cy, float hx, float hy, float r, Px c);

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  std::shared_ptr<engine::Texture> ToTexture() &&;

  int width, height;
  std::vector<uint32_t> pixels;  // 0xAABBGGRR
};

// A drawn picture and the name it is handed out under.
struct NamedArt {
  std::string name;
  std::shared_ptr<engine::Texture> texture;
};

// One skin set: bodies and faces of every kind (and the glasses for skin 2).
std::vector<NamedArt> DrawSkinSet(int skin);
// Only the bodies of one skin set, in a palette's colours.
std::vector<NamedArt> DrawBodies(int skin, ColorVision palette);
// What DrawSkinSet(skin) hands out, without drawing it: each name in the same order, the size of
// its picture, and which of the set's pictures it is (names that share one picture share the
// number, as the faces of skins 1..11 do).
struct ArtLayout {
  std::string name;
  int width = 0, height = 0;
  int picture = 0;
  int kind = -1;  // the piece it belongs to; -1 for the glasses
  PiecePart part = PiecePart::Body;
};
std::vector<ArtLayout> SkinSetLayout(int skin);
// One picture of a skin set on its own, the same bytes DrawSkinSet draws for it (a body in the
// palette's colours, as DrawBodies draws it).
std::shared_ptr<engine::Texture> DrawSkinPicture(int skin, const ArtLayout& picture, ColorVision palette);
// A picture that is drawn only when it is first needed: its name, the size it will have, and how
// to draw it. Most of the interface's art is never shown in a short session, so none of it is
// drawn at start.
struct ArtRecipe {
  std::string name;
  int width = 0, height = 0;
  std::function<std::shared_ptr<engine::Texture>()> draw;
};
// Every recipe of a list drawn now, in order.
std::vector<NamedArt> DrawAll(const std::vector<ArtRecipe>& recipes);

// Board, effects and the "missing" stand-in.
std::vector<ArtRecipe> BoardArt();
// Interface icons, backgrounds and the studio logo.
std::vector<ArtRecipe> InterfaceArt();
// The popups' panels, buttons and icons and the celebration characters.
std::vector<ArtRecipe> PopupArt();
// The ranking popup's medals, row plates and close mark.
std::vector<ArtRecipe> RankingArt();
// The house ads: the two cards, the badge, the countdown ring, the close mark, the banner.
std::vector<ArtRecipe> AdArt();
// The fanfare's trumpets, notes and confetti and the fourth character's parts.
std::vector<ArtRecipe> CelebrationArt();
// The shop's and the settings' switches, tabs, cards and icons.
std::vector<ArtRecipe> ShopArt();
// The same lists drawn at once.
inline std::vector<NamedArt> DrawBoardArt() { return DrawAll(BoardArt()); }
inline std::vector<NamedArt> DrawInterfaceArt() { return DrawAll(InterfaceArt()); }
inline std::vector<NamedArt> DrawPopupArt() { return DrawAll(PopupArt()); }
inline std::vector<NamedArt> DrawRankingArt() { return DrawAll(RankingArt()); }
inline std::vector<NamedArt> DrawAdArt() { return DrawAll(AdArt()); }
inline std::vector<NamedArt> DrawCelebrationArt() { return DrawAll(CelebrationArt()); }
inline std::vector<NamedArt> DrawShopArt() { return DrawAll(ShopArt()); }
// A pack's banner from that skin's own piece pictures; `piece` gives (kind, part) of the skin
// ("glasses" with kind -1 for skin 2), nullptr where there is none.
inline constexpr int kBannerWidth = 320, kBannerHeight = 180;  // what SkinBanner makes
std::shared_ptr<engine::Texture> SkinBanner(
    int skin, const std::function<const engine::Texture*(int kind, std::string_view part)>& piece);

}  // namespace zumbly::art
