// Drawing a frame: the world's sprites through the main camera, then the interface canvases.
// Screen space is y up (origin bottom left); SDL's is y down, so every rectangle is flipped here.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "engine/sdl_draw.h"
#include "engine/ui.h"

namespace engine {

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); }

constexpr int64_t kTextKeepFrames = 120;   // a label unseen for two seconds gives its raster back
constexpr int64_t kSweepEveryFrames = 60;  // freed textures are looked for once a second

}  // namespace

// ------------------------------------------------------------------ texture cache

SdlDrawCache::SdlDrawCache(SDL_Renderer* renderer, bool linearFiltering) : renderer_(renderer), linear_(linearFiltering) {}

SdlDrawCache::~SdlDrawCache() {
  for (auto& [key, u] : uploads_) Release(u);
}

void SdlDrawCache::Release(Upload& u) {
  if (u.colour) SDL_DestroyTexture(u.colour);
  if (u.mask) SDL_DestroyTexture(u.mask);
  u.colour = u.mask = nullptr;
}

SdlDrawCache::Upload& SdlDrawCache::Find(const std::shared_ptr<Texture>& t) {
  Upload& u = uploads_[t.get()];
  if (u.source.expired() || u.version != t->version) {
    Release(u);
    u.source = t;
    u.version = t->version;
  }
  return u;
}

SDL_Texture* SdlDrawCache::Make(const Texture& t, bool mask) {
  if (t.width <= 0 || t.height <= 0 || t.pixels.size() < static_cast<size_t>(t.width) * static_cast<size_t>(t.height))
    return nullptr;
  // Uploaded in the window's own layout (ARGB), so SDL takes its fast blending paths.
  SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, t.width, t.height);
  if (!tex) {
    Log::Warning("texture {}x{} not uploaded: {}", t.width, t.height, SDL_GetError());
    return nullptr;
  }
  scratch_.resize(t.pixels.size());
  for (size_t i = 0; i < t.pixels.size(); ++i) {
    uint32_t p = t.pixels[i];  // 0xAABBGGRR
    uint32_t a = p & 0xFF000000u;
    scratch_[i] = mask ? (a | 0x00FFFFFFu) : (a | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu));
  }
  SDL_UpdateTexture(tex, nullptr, scratch_.data(), t.width * 4);
  SDL_SetTextureBlendMode(tex, mask ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, linear_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  return tex;
}

SDL_Texture* SdlDrawCache::Colour(const std::shared_ptr<Texture>& t) {
  Upload& u = Find(t);
  if (!u.colour) u.colour = Make(*t, false);
  return u.colour;
}

SDL_Texture* SdlDrawCache::Mask(const std::shared_ptr<Texture>& t) {
  Upload& u = Find(t);
  if (!u.mask) u.mask = Make(*t, true);
  return u.mask;
}

const std::shared_ptr<Texture>& SdlDrawCache::TextRaster(const std::string& utf8, int pixelSize, bool bold, int maxWidth,
                                                         int align) {
  TextEntry& e = texts_[TextKey{utf8, pixelSize, bold, maxWidth, align}];
  if (!e.raster) e.raster = RasterizeLabel(utf8, pixelSize, bold, maxWidth, align);
  e.lastUsed = frame_;
  return e.raster;
}

void SdlDrawCache::EndFrame() {
  ++frame_;
  std::erase_if(texts_, [this](const auto& kv) { return frame_ - kv.second.lastUsed > kTextKeepFrames; });
  if (frame_ % kSweepEveryFrames != 0) return;
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    if (it->second.source.expired()) {
      Release(it->second);
      it = uploads_.erase(it);
    } else {
      ++it;
    }
  }
}

// ------------------------------------------------------------------ frame

void SdlBackend::Render() {
  if (!renderer_ || minimized_) return;
  Camera* cam = Camera::main();
  Color bg = cam ? cam->backgroundColor : Color::Black();
  SDL_SetRenderDrawColor(renderer_, Byte(bg.r), Byte(bg.g), Byte(bg.b), 255);
  SDL_RenderClear(renderer_);
  if (cam) DrawWorld();
  DrawInterface();
  SDL_RenderPresent(renderer_);
  cache_->EndFrame();
  ++framesDrawn_;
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

    // Mirroring happens about the pivot, as a negative scale would do it.
    bool mirrorX = r->flipX != (scale.x < 0), mirrorY = scale.y < 0;
    float px = mirrorX ? 1.0f - sp.pivot.x : sp.pivot.x;
    float py = mirrorY ? 1.0f - sp.pivot.y : sp.pivot.y;
    SDL_FRect dst{at.x - px * w, H - (at.y + (1.0f - py) * h), w, h};
    SDL_FPoint centre{px * w, (1.0f - py) * h};
    SDL_Rect src{static_cast<int>(sp.rect.x), static_cast<int>(sp.rect.y), static_cast<int>(sp.rect.width),
                 static_cast<int>(sp.rect.height)};
    int flip = (mirrorX ? SDL_FLIP_HORIZONTAL : 0) | (mirrorY ? SDL_FLIP_VERTICAL : 0);
    double angle = -tr->worldRotationZ();  // counter-clockwise in the world is clockwise for SDL

    if (SDL_Texture* tex = cache_->Colour(sp.texture)) {
      SDL_SetTextureColorMod(tex, Byte(r->color.r), Byte(r->color.g), Byte(r->color.b));
      SDL_SetTextureAlphaMod(tex, a8);
      SDL_RenderCopyExF(renderer_, tex, &src, &dst, angle, &centre, static_cast<SDL_RendererFlip>(flip));
    }
    // Added colour, clamped per channel by the additive blend; black adds nothing.
    const Color& add = block.additionalColor;
    Uint8 ar = Byte(add.r), ag = Byte(add.g), ab = Byte(add.b);
    if ((ar | ag | ab) == 0) continue;
    if (SDL_Texture* mask = cache_->Mask(sp.texture)) {
      SDL_SetTextureColorMod(mask, ar, ag, ab);
      SDL_SetTextureAlphaMod(mask, a8);
      SDL_RenderCopyExF(renderer_, mask, &src, &dst, angle, &centre, static_cast<SDL_RendererFlip>(flip));
    }
  }
}

// ------------------------------------------------------------------ interface

namespace {

struct UiPainter {
  SDL_Renderer* renderer;
  SdlDrawCache& cache;
  float H;

  SDL_FRect Flip(const Rect& r) const { return {r.x, H - (r.y + r.height), r.width, r.height}; }

  void DrawImage(const Image& img) {
    RectTransform* rt = img.rectTransform();
    if (!rt) return;
    Rect r = rt->ScreenRect();
    if (r.width <= 0 || r.height <= 0) return;
    const Color& c = img.color;
    Uint8 a8 = Byte(c.a);
    if (a8 == 0) return;
    // Without a sprite an image is a plain tinted rectangle.
    if (!img.sprite) {
      SDL_FRect d = Flip(r);
      SDL_SetRenderDrawColor(renderer, Byte(c.r), Byte(c.g), Byte(c.b), a8);
      SDL_RenderFillRectF(renderer, &d);
      return;
    }
    const Sprite& sp = *img.sprite;
    if (!sp.texture || sp.rect.width <= 0 || sp.rect.height <= 0) return;
    SDL_Texture* tex = cache.Colour(sp.texture);
    if (!tex) return;
    if (img.preserveAspect) {
      float s = std::min(r.width / sp.rect.width, r.height / sp.rect.height);
      float w = sp.rect.width * s, h = sp.rect.height * s;
      r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
    }
    float fill = Clamp01(img.fillAmount);
    if (fill <= 0) return;
    // Horizontal fill from the left: the same share of the sprite and of the rectangle.
    SDL_Rect src{static_cast<int>(sp.rect.x), static_cast<int>(sp.rect.y),
                 std::max(1, static_cast<int>(std::lround(sp.rect.width * fill))), static_cast<int>(sp.rect.height)};
    r.width *= fill;
    SDL_FRect d = Flip(r);
    SDL_SetTextureColorMod(tex, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(tex, a8);
    SDL_RenderCopyF(renderer, tex, &src, &d);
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
    SDL_Texture* tex = raster ? cache.Colour(raster) : nullptr;
    if (!tex) return;
    float w = static_cast<float>(raster->width), h = static_cast<float>(raster->height);
    float x = r.x + (r.width - w) * (column * 0.5f);
    float y = r.y + (r.height - h) * (1.0f - row * 0.5f);  // y up: upper rows sit high
    SDL_FRect d = Flip({std::round(x), std::round(y), w, h});
    SDL_SetTextureColorMod(tex, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(tex, a8);
    SDL_RenderCopyF(renderer, tex, nullptr, &d);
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
  UiPainter painter{renderer_, *cache_, static_cast<float>(height_)};
  for (Canvas* c : order)
    if (c->isActiveAndEnabled()) painter.DrawTree(c->gameObject(), true);
}

}  // namespace engine
