// Drawing a frame: the world's sprites through the main camera, then the interface canvases.
// Screen space is y up (origin bottom left); SDL's is y down, so every rectangle is flipped here.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/paint_threads.h"
#include "engine/sdl_draw.h"
#include "engine/ui.h"

namespace engine {

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); }

// The sprite's rectangle in whole texels, kept inside its texture.
TexelRect SpriteTexels(const Sprite& sp) {
  int tw = sp.texture->width, th = sp.texture->height;
  int x = std::clamp(static_cast<int>(sp.rect.x), 0, tw), y = std::clamp(static_cast<int>(sp.rect.y), 0, th);
  int w = std::clamp(static_cast<int>(std::lround(sp.rect.width)), 0, tw - x);
  int h = std::clamp(static_cast<int>(std::lround(sp.rect.height)), 0, th - y);
  return {x, y, w, h};
}

constexpr int64_t kTextKeepFrames = 120;   // a label unseen for two seconds gives its raster back
constexpr int64_t kSweepEveryFrames = 60;  // freed textures are looked for once a second

}  // namespace

// ------------------------------------------------------------------ texture cache

TexelImage SdlDrawCache::Texels(const std::shared_ptr<Texture>& t) {
  Converted& c = converted_[t.get()];
  if (c.source.expired() || c.version != t->version || !c.done) {
    c.source = t;
    c.version = t->version;
    c.done = true;
    c.texels.clear();
    c.pitch = 0;
    c.opaque = false;
    size_t n = static_cast<size_t>(std::max(0, t->width)) * static_cast<size_t>(std::max(0, t->height));
    if (n > 0 && t->pixels.size() >= n) {
      // One spare column and row of nothing, so bilinear sampling can always read right and down.
      const size_t w = static_cast<size_t>(t->width), h = static_cast<size_t>(t->height);
      c.pitch = t->width + 1;
      c.texels.assign((w + 1) * (h + 1), 0);
      uint32_t allAlpha = 0xFF;
      for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
          uint32_t p = t->pixels[y * w + x];  // 0xAABBGGRR, straight alpha
          uint32_t al = p >> 24;
          uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, bl = (p >> 16) & 0xFF;
          auto pm = [al](uint32_t v) { uint32_t q = v * al + 128; return (q + (q >> 8)) >> 8; };
          c.texels[y * (w + 1) + x] = al << 24 | pm(r) << 16 | pm(g) << 8 | pm(bl);
          allAlpha &= al;
        }
      c.opaque = allAlpha == 0xFF;
    }
  }
  return c.texels.empty() ? TexelImage{} : TexelImage{c.texels.data(), c.pitch, c.opaque};
}

const std::shared_ptr<Texture>& SdlDrawCache::TextRaster(const std::string& utf8, int pixelSize, bool bold, int maxWidth,
                                                         int align) {
  TextEntry& e = texts_[TextKey{utf8, pixelSize, bold, maxWidth, align, LabelFontsIdentity()}];
  if (!e.raster) e.raster = RasterizeLabel(utf8, pixelSize, bold, maxWidth, align);
  e.lastUsed = frame_;
  return e.raster;
}

void SdlDrawCache::EndFrame() {
  ++frame_;
  std::erase_if(texts_, [this](const auto& kv) { return frame_ - kv.second.lastUsed > kTextKeepFrames; });
  if (frame_ % kSweepEveryFrames != 0) return;
  std::erase_if(converted_, [](const auto& kv) { return kv.second.source.expired(); });
}

// ------------------------------------------------------------------ frame

TexelTarget SdlBackend::Target() const {
  return {static_cast<uint32_t*>(frame_->pixels), frame_->pitch / 4, 0, 0, width_, height_};
}

void SdlBackend::Render() {
  if (!renderer_ || minimized_) return;
  Camera* cam = Camera::main();
  Color bg = cam ? cam->backgroundColor : Color::Black();
  // The bands clear the frame (opaque ARGB, as SDL's clear of it would) and, when the window's
  // pixels have the frame's layout, copy themselves there: both cost a whole frame's memory
  // traffic, so they are shared out with the drawing.
  FrameWork work;
  work.clear = true;
  work.clearPixel = 0xFF000000u | uint32_t{Byte(bg.r)} << 16 | uint32_t{Byte(bg.g)} << 8 | Byte(bg.b);
  SDL_Surface* window = WindowPixels();
  if (window) {
    work.copyTo = static_cast<uint32_t*>(window->pixels);
    work.copyPitch = window->pitch / 4;
  }
  commands_.clear();
  if (cam) DrawWorld();
  DrawInterface();
  painter_->Paint(commands_, Target(), work);
  if (window) SDL_UpdateWindowSurface(window_);
  else Present();
  cache_->EndFrame();
  ++framesDrawn_;
  framePresented_.Invoke();
}

// Sorting: sorting order, then (when the camera asks for it) farther first, then creation order.
void SdlBackend::DrawWorld() {
  Camera* cam = Camera::main();
  static std::vector<SpriteRenderer*> all;
  struct Item {
    SpriteRenderer* r;
    float z;
  };
  static std::vector<Item> items;
  all.clear();
  items.clear();
  engine_.FindObjectsOfType<SpriteRenderer>(all);
  for (SpriteRenderer* r : all) {
    if (!r->isActiveAndEnabled() || !r->sprite || !r->sprite->texture) continue;
    items.push_back({r, r->transform()->position().z});
  }
  const bool byDepth = cam->transparencySortOrthographic;
  std::sort(items.begin(), items.end(), [byDepth](const Item& a, const Item& b) {
    if (a.r->sortingOrder != b.r->sortingOrder) return a.r->sortingOrder < b.r->sortingOrder;
    if (byDepth && a.z != b.z) return a.z > b.z;
    return a.r->GetInstanceID() < b.r->GetInstanceID();
  });

  const float pixelsPerWorldUnit = static_cast<float>(height_) / (2.0f * std::max(1e-6f, cam->orthographicSize));
  const float H = static_cast<float>(height_), W = static_cast<float>(width_);
  for (const Item& it : items) {
    SpriteRenderer* r = it.r;
    const Sprite& sp = *r->sprite;
    const MaterialPropertyBlock& block = r->propertyBlock();
    float alpha = Clamp01(r->color.a) * Clamp01(block.alpha);
    Uint8 a8 = Byte(alpha);
    if (a8 == 0) continue;
    Transform* tr = r->transform();
    Vector3 scale = tr->lossyScale();
    float ppu = sp.pixelsPerUnit > 0 ? sp.pixelsPerUnit : 100.0f;
    float w = sp.rect.width / ppu * std::fabs(scale.x) * pixelsPerWorldUnit;
    float h = sp.rect.height / ppu * std::fabs(scale.y) * pixelsPerWorldUnit;
    if (w < 0.01f || h < 0.01f) continue;
    Vector3 at = cam->WorldToScreenPoint(tr->position());
    // Off-screen sprites cost nothing (the bound is the rotated rectangle's outer circle).
    float reach = w + h;
    if (at.x + reach < 0 || at.x - reach > W || at.y + reach < 0 || at.y - reach > H) continue;

    TexelImage img = cache_->Texels(sp.texture);
    if (!img.texels) continue;
    TexelRect src = SpriteTexels(sp);
    if (src.w <= 0 || src.h <= 0) continue;
    // Mirroring happens about the pivot, as a negative scale would do it.
    bool mirrorX = r->flipX != (scale.x < 0), mirrorY = scale.y < 0;
    TexelPlacement place;
    place.pivotX = at.x;
    place.pivotY = H - at.y;
    place.pivotU = sp.pivot.x * static_cast<float>(src.w);
    place.pivotV = (1.0f - sp.pivot.y) * static_cast<float>(src.h);  // the pivot counts from the bottom
    place.pixelsPerTexelX = (mirrorX ? -w : w) / static_cast<float>(src.w);
    place.pixelsPerTexelY = (mirrorY ? -h : h) / static_cast<float>(src.h);
    place.rotationRadians = tr->worldRotationZ() * kDeg2Rad;
    const Color& add = block.additionalColor;  // black adds nothing
    TexelMaterial m{Byte(r->color.r), Byte(r->color.g), Byte(r->color.b), a8,
                    Byte(add.r), Byte(add.g), Byte(add.b), options_.linearFiltering};
    commands_.push_back({img, src, place, m});
  }
}

// ------------------------------------------------------------------ interface

namespace {

struct UiPainter {
  SdlDrawCache& cache;
  std::vector<DrawCommand>& out;
  float H;
  bool bilinear;

  // A screen rectangle (y up) as the pivot-at-top-left placement of `src` stretched over it.
  TexelPlacement Stretch(const Rect& r, const TexelRect& src) const {
    TexelPlacement p;
    p.pivotX = r.x;
    p.pivotY = H - (r.y + r.height);
    p.pixelsPerTexelX = r.width / static_cast<float>(src.w);
    p.pixelsPerTexelY = r.height / static_cast<float>(src.h);
    return p;
  }

  void DrawImage(const Image& img) {
    RectTransform* rt = img.rectTransform();
    if (!rt) return;
    Rect r = rt->ScreenRect();
    if (r.width <= 0 || r.height <= 0) return;
    const Color& c = img.color;
    Uint8 a8 = Byte(c.a);
    if (a8 == 0) return;
    TexelMaterial m{Byte(c.r), Byte(c.g), Byte(c.b), a8, 0, 0, 0, bilinear};
    // Without a sprite an image is a plain tinted rectangle.
    if (!img.sprite) {
      DrawCommand fill{{}, {}, {}, m};
      fill.fill[0] = static_cast<int>(std::lround(r.x));
      fill.fill[1] = static_cast<int>(std::lround(H - (r.y + r.height)));
      fill.fill[2] = static_cast<int>(std::lround(r.x + r.width));
      fill.fill[3] = static_cast<int>(std::lround(H - r.y));
      out.push_back(fill);
      return;
    }
    const Sprite& sp = *img.sprite;
    if (!sp.texture) return;
    TexelImage tex = cache.Texels(sp.texture);
    TexelRect src = SpriteTexels(sp);
    if (!tex.texels || src.w <= 0 || src.h <= 0) return;
    if (img.preserveAspect) {
      float s = std::min(r.width / static_cast<float>(src.w), r.height / static_cast<float>(src.h));
      float w = static_cast<float>(src.w) * s, h = static_cast<float>(src.h) * s;
      r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
    }
    float fill = Clamp01(img.fillAmount);
    if (fill <= 0) return;
    TexelPlacement place = Stretch(r, src);
    // An element turned about z (a spinning ring, turning light) turns about its pivot.
    if (float turn = img.transform()->localEulerAngles().z; turn != 0.0f) {
      place.pivotX = r.x + rt->pivot.x * r.width;
      place.pivotY = H - (r.y + rt->pivot.y * r.height);
      place.pivotU = rt->pivot.x * static_cast<float>(src.w);
      place.pivotV = (1.0f - rt->pivot.y) * static_cast<float>(src.h);
      place.rotationRadians = turn * kDeg2Rad;
    }
    // Horizontal fill from the left: the same share of the sprite and of the rectangle.
    src.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(src.w) * fill)));
    out.push_back({tex, src, place, m});
  }

  void DrawText(const Text& t) {
    RectTransform* rt = t.rectTransform();
    if (!rt || t.text.empty()) return;
    const Color& c = t.color;
    Uint8 a8 = Byte(c.a);
    if (a8 == 0) return;
    Rect r = rt->ScreenRect();
    Canvas* cv = rt->canvas();
    float scale = cv ? cv->scaleFactor() : 1.0f;
    int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(t.fontSize) * scale)));
    int maxWidth = std::max(0, static_cast<int>(std::floor(r.width)));
    int a = static_cast<int>(t.alignment);
    int column = a % 3, row = a / 3;  // column: left, centre, right; row: upper, middle, lower
    const std::shared_ptr<Texture>& raster = cache.TextRaster(t.text, px, t.bold, maxWidth, column);
    TexelImage tex = raster ? cache.Texels(raster) : TexelImage{};
    if (!tex.texels) return;
    float w = static_cast<float>(raster->width), h = static_cast<float>(raster->height);
    float x = r.x + (r.width - w) * (static_cast<float>(column) * 0.5f);
    float y = r.y + (r.height - h) * (1.0f - static_cast<float>(row) * 0.5f);  // y up: upper rows sit high
    TexelRect src{0, 0, raster->width, raster->height};
    // Whole pixels, one texel each: glyph edges stay as the rasterizer made them.
    TexelPlacement place = Stretch({std::round(x), std::round(y), w, h}, src);
    out.push_back({tex, src, place, {Byte(c.r), Byte(c.g), Byte(c.b), a8, 0, 0, 0, false}});
  }

  // Depth first, parents under their children, siblings in order; a nested canvas draws on its own turn.
  void DrawTree(GameObject* g, bool root) {
    if (!g->activeInHierarchy()) return;
    if (!root && g->GetComponent<Canvas>()) return;
    for (const auto& comp : g->components()) {
      if (!comp->isActiveAndEnabled()) continue;
      if (auto* img = dynamic_cast<const Image*>(comp.get())) DrawImage(*img);
      else if (auto* txt = dynamic_cast<const Text*>(comp.get())) DrawText(*txt);
    }
    for (Transform* child : g->transform()->children()) DrawTree(child->gameObject(), false);
  }
};

}  // namespace

void SdlBackend::DrawInterface() {
  static std::vector<Canvas*> order;
  order.assign(Canvas::All().begin(), Canvas::All().end());
  std::stable_sort(order.begin(), order.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  UiPainter painter{*cache_, commands_, static_cast<float>(height_), options_.linearFiltering};
  for (Canvas* c : order)
    if (c->isActiveAndEnabled()) painter.DrawTree(c->gameObject(), true);
}

}  // namespace engine
