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

constexpr int kMostReduced = 6;  // halvings at most (further would fade a small face's thin lines)

// How many times a whole texture drawn `pixelsPerTexel` screen pixels a texel is halved: so that
// two texels or so cover a pixel instead of four and more.
int ReducedLevel(float pixelsPerTexel) {
  int level = 0;
  while (level < kMostReduced && pixelsPerTexel * static_cast<float>(2 << level) <= 0.5f) ++level;
  return level;
}

constexpr int64_t kTextKeepFrames = 120;   // a label unseen for two seconds gives its raster back
constexpr int64_t kSweepEveryFrames = 60;  // freed textures are looked for once a second
constexpr size_t kSpareTexts = 16;          // rasters of labels gone unseen, kept for labels to come

}  // namespace

// ------------------------------------------------------------------ texture cache

SdlDrawCache::SdlDrawCache() { spareTexts_.reserve(kSpareTexts); }

TexelImage SdlDrawCache::Level::Image() const {
  return texels.empty() ? TexelImage{}
                        : TexelImage{texels.data(), pitch, opaque, stamp, inkX0, inkY0, inkX1, inkY1,
                                     cells.empty() ? nullptr : cells.data(), cellPitch};
}

std::vector<uint32_t> TexelCells(const uint32_t* texels, int pitch, int width, int height, int& cellPitch) {
  std::vector<uint32_t> cells;
  TexelCells(texels, pitch, width, height, cells, cellPitch);
  return cells;
}

void TexelCells(const uint32_t* texels, int pitch, int width, int height, std::vector<uint32_t>& cells, int& cellPitch) {
  cellPitch = width / 4 + 1;
  const int rows = height / 4 + 1;
  cells.assign(static_cast<size_t>(cellPitch) * static_cast<size_t>(rows), kMixedCell);
  for (int cy = 0; cy < rows; ++cy)
    for (int cx = 0; cx < cellPitch; ++cx) {
      const int x0 = 4 * cx, y0 = 4 * cy, x1 = std::min(x0 + 4, width), y1 = std::min(y0 + 4, height);
      const uint32_t first = texels[static_cast<size_t>(y0) * static_cast<size_t>(pitch) + static_cast<size_t>(x0)];
      if (first != 0 && first >> 24 != 0xFF) continue;
      bool same = true;
      for (int y = y0; y <= y1 && same; ++y)
        for (int x = x0; x <= x1 && same; ++x)
          same = texels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)] == first;
      if (same) cells[static_cast<size_t>(cy) * static_cast<size_t>(cellPitch) + static_cast<size_t>(cx)] = first;
    }
}

void SdlDrawCache::Level::FindInk() {
  uint32_t allAlpha = 0xFF;
  inkX0 = width, inkY0 = height, inkX1 = 0, inkY1 = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t texel = texels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
      allAlpha &= texel >> 24;
      if (texel == 0) continue;
      inkX0 = std::min(inkX0, x), inkX1 = std::max(inkX1, x + 1);
      inkY0 = std::min(inkY0, y), inkY1 = std::max(inkY1, y + 1);
    }
  opaque = allAlpha == 0xFF;
  TexelCells(texels.data(), pitch, width, height, cells, cellPitch);
}

TexelImage SdlDrawCache::Texels(const std::shared_ptr<Texture>& t) {
  // A conversion of this version is all a draw needs: pixels given back stay given back.
  if (auto it = converted_.find(t.get()); it != converted_.end()) {
    const Converted& c = it->second;
    if (c.done && c.version == t->version && !c.source.expired()) return c.Image();
  }
  EnsurePixels(*t);
  auto [entry, added] = converted_.try_emplace(t.get());
  Converted& c = entry->second;
  const uint32_t* const had[2] = {c.texels.data(), c.cells.data()};
  c.source = t;
  c.version = t->version;
  c.done = true;
  c.texels.clear();
  c.reduced.clear();
  c.cells.clear();
  c.pitch = 0;
  c.opaque = false;
  c.stamp = ++stamps_;
  bool took = false;  // the pixels' own memory became the conversion
  size_t n = static_cast<size_t>(std::max(0, t->width)) * static_cast<size_t>(std::max(0, t->height));
  if (n > 0 && t->pixels.size() >= n) {
    // One spare column and row of nothing, so bilinear sampling can always read right and down.
    const size_t w = static_cast<size_t>(t->width), h = static_cast<size_t>(t->height);
    const size_t padded = (w + 1) * (h + 1);
    c.width = t->width, c.height = t->height;
    c.pitch = t->width + 1;
    auto premultiplied = [](uint32_t p) {  // 0xAABBGGRR, straight alpha, to premultiplied ARGB
      uint32_t al = p >> 24;
      uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, bl = (p >> 16) & 0xFF;
      auto pm = [al](uint32_t v) { uint32_t q = v * al + 128; return (q + (q >> 8)) >> 8; };
      return al << 24 | pm(r) << 16 | pm(g) << 8 | pm(bl);
    };
    took = t->pixels.capacity() >= padded && t->pixels.size() == w * h && TakePixels(*t, c.texels);
    if (took) {
      // Pixels that can be drawn again become their conversion, in their own memory (drawn with
      // room for the padding): each row moves to its padded place, the last first, so no pixel
      // is written over before it is read.
      c.texels.resize(padded, 0);
      for (size_t y = h; y-- > 0;) {
        c.texels[y * (w + 1) + w] = 0;
        for (size_t x = w; x-- > 0;) c.texels[y * (w + 1) + x] = premultiplied(c.texels[y * w + x]);
      }
    } else {
      // A texture with room to grow (a label's raster) is converted with the same room.
      if (const size_t room = t->pixels.capacity() / h; room > w) {
        c.texels.reserve((room + 1) * (h + 1));
        c.cells.reserve((room / 4 + 1) * (h / 4 + 1));
      }
      c.texels.assign(padded, 0);
      for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) c.texels[y * (w + 1) + x] = premultiplied(t->pixels[y * w + x]);
    }
    c.FindInk();
  }
  asks_ += added + (!took && c.texels.data() != had[0]) + (c.cells.data() != had[1]);
  // The conversion holds all a draw reads; pixels that can be drawn again (and were not taken for
  // it) go back until a reader asks for them.
  GivePixelsBack(*t);
  return c.Image();
}

TexelImage SdlDrawCache::Reduced(const std::shared_ptr<Texture>& t, int level, int& width, int& height) {
  TexelImage full = Texels(t);
  Converted& c = converted_[t.get()];
  width = c.width, height = c.height;
  if (level <= 0 || !full.texels) return full;
  while (static_cast<int>(c.reduced.size()) < level) {
    const Level& from = c.reduced.empty() ? static_cast<const Level&>(c) : c.reduced.back();
    if (from.width < 2 || from.height < 2) break;
    Level to;
    to.width = (from.width + 1) / 2, to.height = (from.height + 1) / 2;
    to.pitch = to.width + 1;  // padded by one clear texel, as every level is
    to.texels.assign(static_cast<size_t>(to.pitch) * static_cast<size_t>(to.height + 1), 0);
    for (int y = 0; y < to.height; ++y)
      for (int x = 0; x < to.width; ++x) {
        // The padding stands in for the missing texel of an odd edge.
        const uint32_t* q = from.texels.data() + static_cast<size_t>(2 * y) * static_cast<size_t>(from.pitch) + 2 * x;
        uint32_t p[4] = {q[0], q[1], q[from.pitch], q[from.pitch + 1]};
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          uint32_t sum = 2;
          for (uint32_t v : p) sum += (v >> shift) & 0xFF;
          out |= (sum >> 2) << shift;
        }
        to.texels[static_cast<size_t>(y) * static_cast<size_t>(to.pitch) + static_cast<size_t>(x)] = out;
      }
    asks_ += 2 + (c.reduced.size() == c.reduced.capacity());  // its texels and cells, and room for it
    to.stamp = ++stamps_;
    to.FindInk();
    c.reduced.push_back(std::move(to));
  }
  if (c.reduced.empty()) return full;
  const Level& l = c.reduced[static_cast<size_t>(std::min<int>(level, static_cast<int>(c.reduced.size())) - 1)];
  width = l.width, height = l.height;
  return l.Image();
}

const std::shared_ptr<Texture>& SdlDrawCache::TextRaster(const void* label, const std::string& utf8, int pixelSize,
                                                         bool bold, int maxWidth, int align) {
  auto it = texts_.find(label);
  if (it == texts_.end()) {
    if (spareTexts_.empty()) {
      it = texts_.try_emplace(label).first;
    } else {
      TextMap::node_type node = std::move(spareTexts_.back());
      spareTexts_.pop_back();
      node.key() = label;
      node.mapped().rasters = 0;  // another label's now
      it = texts_.insert(std::move(node)).position;
    }
  }
  TextEntry& e = it->second;
  const uint64_t fonts = LabelFontsIdentity();
  if (!e.raster || e.text != utf8 || e.pixelSize != pixelSize || e.bold != bold || e.maxWidth != maxWidth ||
      e.align != align || e.fonts != fonts) {
    if (!e.raster) e.raster = std::make_shared<Texture>();
    Texture& t = *e.raster;
    RasterizeLabelInto(t, utf8, pixelSize, bold, maxWidth, align);
    // A label that keeps changing (not one drawn again once for a new language) is likely to
    // change again, and grow (a score gaining a digit): its raster gets room for a line as wide
    // as its box, or twice its width when it has none, so the next texts fit in the memory it
    // has (its conversion takes the same room).
    if (++e.rasters >= 3) {
      const int room = maxWidth > 0 ? std::max(maxWidth, t.width) : 2 * t.width;
      t.pixels.reserve(static_cast<size_t>(room) * static_cast<size_t>(t.height));
    }
    e.text = utf8;
    e.pixelSize = pixelSize, e.bold = bold, e.maxWidth = maxWidth, e.align = align, e.fonts = fonts;
  }
  e.lastUsed = frame_;
  return e.raster;
}

const std::shared_ptr<Texture>& SdlDrawCache::GlyphRaster(std::string_view utf8Char, int pixelSize, bool bold) {
  uint32_t packed = 0;
  for (size_t i = 0; i < utf8Char.size() && i < 4; ++i) packed |= uint32_t{static_cast<uint8_t>(utf8Char[i])} << (8 * i);
  // A set of glyphs only grows with the characters seen; a language switch (new fonts) or a
  // label of many different characters starts it again rather than letting it grow without end.
  if (glyphs_.size() > 1024) glyphs_.clear();
  std::shared_ptr<Texture>& r = glyphs_[GlyphKey{packed, pixelSize, bold, LabelFontsIdentity()}];
  if (!r) r = RasterizeLabel(std::string(utf8Char), pixelSize, bold, 0, 0);
  return r;
}

void SdlDrawCache::EndFrame() {
  ++frame_;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed <= kTextKeepFrames) {
      ++it;
      continue;
    }
    TextMap::node_type node = texts_.extract(it++);
    if (spareTexts_.size() < kSpareTexts) spareTexts_.push_back(std::move(node));
  }
  if (frame_ % kSweepEveryFrames != 0) return;
  std::erase_if(converted_, [](const auto& kv) { return kv.second.source.expired(); });
}

// ------------------------------------------------------------------ frame

TexelTarget SdlBackend::Target() const {
  return {static_cast<uint32_t*>(frame_->pixels), frame_->pitch / 4, 0, 0, width_, height_};
}

namespace {

size_t CommonPrefix(const std::vector<DrawCommand>& a, const std::vector<DrawCommand>& b) {
  size_t n = std::min(a.size(), b.size()), i = 0;
  while (i < n && SameDraw(a[i], b[i])) ++i;
  return i;
}

// The same texels, rectangle, material and fill: the draws differ in placement at most.
bool SameLook(const DrawCommand& a, const DrawCommand& b) {
  return a.img.texels == b.img.texels && a.img.stamp == b.img.stamp && a.img.pitch == b.img.pitch &&
         a.img.opaque == b.img.opaque && a.src.x == b.src.x && a.src.y == b.src.y && a.src.w == b.src.w &&
         a.src.h == b.src.h && a.m.r == b.m.r && a.m.g == b.m.g && a.m.b == b.m.b && a.m.alpha == b.m.alpha &&
         a.m.addR == b.m.addR && a.m.addG == b.m.addG && a.m.addB == b.m.addB && a.m.bilinear == b.m.bilinear &&
         std::equal(a.fill, a.fill + 4, b.fill);
}

size_t NextDraw(const std::vector<DrawCommand>& v, size_t k, bool ambient) {
  while (k < v.size() && v[k].ambient != ambient) ++k;
  return k;
}

}  // namespace

bool SameDraw(const DrawCommand& a, const DrawCommand& b) {
  const TexelPlacement &p = a.at, &q = b.at;
  return SameLook(a, b) && p.pivotX == q.pivotX && p.pivotY == q.pivotY && p.pivotU == q.pivotU &&
         p.pivotV == q.pivotV && p.pixelsPerTexelX == q.pixelsPerTexelX && p.pixelsPerTexelY == q.pixelsPerTexelY &&
         p.rotationRadians == q.rotationRadians;
}

float DrawShift(const DrawCommand& a, const DrawCommand& b) {
  constexpr float kNever = std::numeric_limits<float>::infinity();
  if (!a.img.texels || !b.img.texels) return !a.img.texels && !b.img.texels && std::equal(a.fill, a.fill + 4, b.fill) ? 0 : kNever;
  if (a.src.w != b.src.w || a.src.h != b.src.h) return kNever;
  return PlacementShift(a.src, a.at, b.at);
}

namespace {

// How far this frame's draws other than ambient ones lie from `ref`'s: the largest shift of a
// pair; infinite when a draw came or went. Stops at the first pair that strays `enough` (during
// play the first moving piece), so a frame of play does not weigh every draw.
float ShiftFrom(const std::vector<DrawCommand>& now, const std::vector<DrawCommand>& ref, float enough) {
  float most = 0;
  size_t i = NextDraw(now, 0, false), j = NextDraw(ref, 0, false);
  for (; i < now.size() && j < ref.size(); i = NextDraw(now, i + 1, false), j = NextDraw(ref, j + 1, false)) {
    most = std::max(most, DrawShift(ref[j], now[i]));
    if (!(most < enough)) return most;
  }
  return i < now.size() || j < ref.size() ? std::numeric_limits<float>::infinity() : most;
}

}  // namespace

// This frame's draws against the last painted frame's, ambient draws told apart: a frame that
// differs in them alone has only ambient changes.
FrameChange SdlBackend::CompareWithPrevious(uint32_t clearPixel) const {
  FrameChange c{false, false};
  if (repaintAll_ || clearPixel != previousClear_) return {true, true};
  for (bool ambient : {false, true}) {
    size_t i = NextDraw(commands_, 0, ambient), j = NextDraw(previous_, 0, ambient);
    while (i < commands_.size() && j < previous_.size() && SameDraw(commands_[i], previous_[j])) {
      i = NextDraw(commands_, i + 1, ambient);
      j = NextDraw(previous_, j + 1, ambient);
    }
    if (i < commands_.size() || j < previous_.size()) (ambient ? c.any : c.beyondAmbient) = true;
  }
  c.any = c.any || c.beyondAmbient;
  return c;
}

// With a still hair: whether the draws other than ambient ones strayed the hair from the
// reference frame (this frame then becomes the reference), and whether one changed its look in
// place since the last painted frame.
void SdlBackend::NoteMotion(uint32_t clearPixel) {
  FrameChange& c = lastChange_;
  c.moved = c.beyondAmbient;
  c.restyled = false;
  if (stillHair_ <= 0 || !c.beyondAmbient) return;
  const float hair = stillHair_ * static_cast<float>(height_);
  c.moved = repaintAll_ || clearPixel != stillClear_ || !(ShiftFrom(commands_, stillReference_, hair) < hair);
  if (c.moved) {
    stillReference_.assign(commands_.begin(), commands_.end());
    stillClear_ = clearPixel;
  }
  size_t i = NextDraw(commands_, 0, false), j = NextDraw(previous_, 0, false);
  for (; i < commands_.size() && j < previous_.size() && !c.restyled;
       i = NextDraw(commands_, i + 1, false), j = NextDraw(previous_, j + 1, false))
    c.restyled = !SameLook(commands_[i], previous_[j]);
}

void SdlBackend::SetRepaintOnlyChanges(bool on) { options_.repaintOnlyChanges = on; }

// The bands a frame must repaint, from what differs from the frame before. Where the two lists
// have the same length the draws are compared place by place: a row that no differing draw (old
// or new) touches meets the same draws in the same order as before, so its pixels stand. Else
// the common start and end are kept and everything between counts as changed.
void SdlBackend::MarkChangedBands() {
  const int bands = (height_ + BandPainter::kBandRows - 1) / BandPainter::kBandRows;
  dirtyBands_.assign(static_cast<size_t>(std::max(0, bands)), 0);
  auto mark = [&](std::pair<int, int> r) {
    int y0 = std::max(0, r.first), y1 = std::min(height_, r.second);
    if (y0 >= y1) return;
    for (int b = y0 / BandPainter::kBandRows; b <= (y1 - 1) / BandPainter::kBandRows; ++b) dirtyBands_[static_cast<size_t>(b)] = 1;
  };
  const size_t n = commands_.size(), m = previous_.size();
  if (n == m) {
    for (size_t i = 0; i < n; ++i)
      if (!SameDraw(commands_[i], previous_[i])) {
        mark(rows_[i]);
        mark(previousRows_[i]);
      }
    return;
  }
  size_t head = CommonPrefix(commands_, previous_), tail = 0;
  while (tail < n - head && tail < m - head && SameDraw(commands_[n - 1 - tail], previous_[m - 1 - tail])) ++tail;
  for (size_t i = head; i < n - tail; ++i) mark(rows_[i]);
  for (size_t i = head; i < m - tail; ++i) mark(previousRows_[i]);
}

void SdlBackend::Render() {
  if (!renderer_ || minimized_) return;
  Camera* cam = Camera::main();
  Color bg = cam ? cam->backgroundColor : Color::Black();
  // The bands clear the frame (opaque ARGB, as SDL's clear of it would), a whole frame's memory
  // traffic shared out with the drawing. When the window's pixels have the frame's layout the
  // bands paint there, and no copy of the frame follows.
  FrameWork work;
  work.clear = true;
  work.clearPixel = 0xFF000000u | uint32_t{Byte(bg.r)} << 16 | uint32_t{Byte(bg.g)} << 8 | Byte(bg.b);
  SDL_Surface* window = WindowPixels();
  TexelTarget target = Target();
  if (window) target = {static_cast<uint32_t*>(window->pixels), window->pitch / 4, 0, 0, width_, height_};
  commands_.clear();
  if (cam) DrawWorld();
  DrawInterface();
  // Skipped, when asked: a frame that would paint what is on screen already, or (while the
  // decoration is frozen) differs from it in ambient draws alone or in hairs (SetStillHair).
  lastChange_ = CompareWithPrevious(work.clearPixel);
  NoteMotion(work.clearPixel);
  lastPainted_ = !skipUnchanged_ || repaint_ ||
                 (ambientFrozen_ ? lastChange_.moved || lastChange_.restyled : lastChange_.any);
  if (!lastPainted_) {
    cache_->EndFrame();
    return;
  }
  rows_.resize(commands_.size());
  for (size_t i = 0; i < commands_.size(); ++i) rows_[i] = CommandRows(commands_[i]);

  // A frame only repaints what changed when the last one is still there, whole, in the frame and
  // in the window.
  bool all = repaintAll_ || !options_.repaintOnlyChanges || work.clearPixel != previousClear_ ||
             target.pixels != previousPixels_;
  // The static layer (backdrop, walls, floor: the draws that open every frame the same way) is
  // kept painted, so a frame starts from it instead of drawing it again. It is made the first
  // time two frames open alike, and again whenever the frame stops opening with it.
  const bool plain = !options_.repaintOnlyChanges;  // clear and draw everything, as a reference
  const bool layerHolds = !plain && layerCommands_.size() > 0 && layerClear_ == work.clearPixel && !repaintAll_ &&
                          commands_.size() >= layerCommands_.size() &&
                          CommonPrefix(commands_, layerCommands_) == layerCommands_.size();
  if (layerHolds) {
    work.layer = FrameWork::Layer::Use;
  } else if (!plain) {
    layerCommands_.clear();
    size_t common = repaintAll_ ? 0 : CommonPrefix(commands_, previous_);
    if (common > 0) {
      layerCommands_.assign(commands_.begin(), commands_.begin() + static_cast<long>(common));
      layerClear_ = work.clearPixel;
      layer_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
      work.layer = FrameWork::Layer::Keep;
      all = true;  // the layer is made whole
    }
  }
  if (work.layer != FrameWork::Layer::None) {
    work.layerPixels = layer_.data();
    work.layerRuns = &layerRuns_;
    work.layerPitch = width_;
    work.layerCommands = layerCommands_.size();
  }
  bandsRepainted_ = (height_ + BandPainter::kBandRows - 1) / BandPainter::kBandRows;
  if (!all) {
    MarkChangedBands();
    work.bands = &dirtyBands_;
    bandsRepainted_ = static_cast<int>(std::count(dirtyBands_.begin(), dirtyBands_.end(), 1));
  }
  painter_->Paint(commands_, rows_, target, work);
  paintedInWindow_ = window != nullptr;
  if (window) {
    if (all) {
      SDL_UpdateWindowSurface(window_);
    } else {
      // Runs of changed bands, as rectangles of the window.
      windowRects_.clear();
      for (size_t b = 0; b < dirtyBands_.size(); ++b) {
        if (!dirtyBands_[b]) continue;
        int y0 = static_cast<int>(b) * BandPainter::kBandRows;
        while (b + 1 < dirtyBands_.size() && dirtyBands_[b + 1]) ++b;
        int y1 = std::min(height_, (static_cast<int>(b) + 1) * BandPainter::kBandRows);
        windowRects_.push_back({0, y0, width_, y1 - y0});
      }
      if (!windowRects_.empty())
        SDL_UpdateWindowSurfaceRects(window_, windowRects_.data(), static_cast<int>(windowRects_.size()));
    }
  } else {
    Present(all ? nullptr : &dirtyBands_);
  }
  previous_.swap(commands_);
  previousRows_.swap(rows_);
  previousClear_ = work.clearPixel;
  previousPixels_ = target.pixels;
  repaintAll_ = false;
  cache_->EndFrame();
  repaint_ = false;
  ++framesDrawn_;
  framePresented_.Invoke();
}

// A sprite of a whole texture may be drawn at any size (a piece popping in passes through every
// one): its conversion and every halved copy a smaller draw reads. A sprite of part of a texture
// is drawn from the conversion alone.
uint64_t SdlBackend::drawCacheAsks() const { return cache_->asks(); }

void SdlBackend::ReadyToDraw(const Sprite& sp) {
  if (!sp.texture || !cache_->Texels(sp.texture).texels) return;
  const TexelRect whole = SpriteTexels(sp);
  if (whole.x != 0 || whole.y != 0 || whole.w != sp.texture->width || whole.h != sp.texture->height) return;
  int lw = 0, lh = 0;
  cache_->Reduced(sp.texture, kMostReduced, lw, lh);
}

// Sorting: sorting order, then (when the camera asks for it) farther first, then creation order.
void SdlBackend::DrawWorld() {
  Camera* cam = Camera::main();
  struct Item {
    SpriteRenderer* r;
    float z;
  };
  static std::vector<SpriteRenderer*> all;
  static std::vector<Item> items;
  if (all.capacity() < kDrawsAtStart) all.reserve(kDrawsAtStart), items.reserve(kDrawsAtStart);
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
    // A whole texture drawn at a quarter of its size or less reads a halved copy (or one halved
    // again); the sprite keeps its size and place on screen.
    int level = 0;
    if (src.x == 0 && src.y == 0 && src.w == sp.texture->width && src.h == sp.texture->height) {
      level = ReducedLevel(std::max(w / static_cast<float>(src.w), h / static_cast<float>(src.h)));
      if (level > 0) {
        int lw = 0, lh = 0;
        TexelImage reduced = cache_->Reduced(sp.texture, level, lw, lh);
        if (reduced.texels && lw > 0 && lh > 0) {
          img = reduced;
          src = {0, 0, lw, lh};
        }
      }
    }
    // What it may switch to is made ready with it, for the same size on screen: once for each
    // texture and copy it shows.
    if (r->readyAlso[0] && (r->readiedFor != sp.texture.get() || r->readiedLevel != level)) {
      r->readiedFor = sp.texture.get();
      r->readiedLevel = level;
      for (const Sprite* also : r->readyAlso) {
        if (!also || !also->texture || !cache_->Texels(also->texture).texels) continue;
        const TexelRect whole = SpriteTexels(*also);
        if (whole.x != 0 || whole.y != 0 || whole.w != also->texture->width || whole.h != also->texture->height) continue;
        const float alsoPpu = also->pixelsPerUnit > 0 ? also->pixelsPerUnit : 100.0f;
        const float alsoW = also->rect.width / alsoPpu * std::fabs(scale.x) * pixelsPerWorldUnit;
        const float alsoH = also->rect.height / alsoPpu * std::fabs(scale.y) * pixelsPerWorldUnit;
        const int alsoLevel = ReducedLevel(std::max(alsoW / static_cast<float>(whole.w), alsoH / static_cast<float>(whole.h)));
        int lw = 0, lh = 0;
        if (alsoLevel > 0) cache_->Reduced(also->texture, alsoLevel, lw, lh);
      }
    }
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
  float W, H;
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
    // Off-screen images cost nothing, not even their pixels (the bound holds whatever the turn):
    // a celebration waiting beside the screen is not drawn before it shows.
    const float reach = r.width + r.height;
    if (r.x + r.width + reach < 0 || r.x - reach > W || r.y + r.height + reach < 0 || r.y - reach > H) return;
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
    if (t.glyphRun) {
      DrawGlyphRun(t, r, px, column, row);
      return;
    }
    const std::shared_ptr<Texture>& raster = cache.TextRaster(&t, t.text, px, t.bold, maxWidth, column);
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

  // One line, glyph after glyph at their rasters' widths (no kerning: digits and signs).
  void DrawGlyphRun(const Text& t, const Rect& r, int px, int column, int row) {
    const Color& c = t.color;
    const std::string& s = t.text;
    float total = 0, height = 0;
    auto glyphs = [&](auto&& each) {
      for (size_t i = 0; i < s.size();) {
        const uint8_t lead = static_cast<uint8_t>(s[i]);
        size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        n = std::min(n, s.size() - i);
        const std::shared_ptr<Texture>& g = cache.GlyphRaster(std::string_view(s).substr(i, n), px, t.bold);
        if (g) each(g);
        i += n;
      }
    };
    glyphs([&](const std::shared_ptr<Texture>& g) {
      total += static_cast<float>(g->width);
      height = std::max(height, static_cast<float>(g->height));
    });
    float x = std::round(r.x + (r.width - total) * (static_cast<float>(column) * 0.5f));
    const float y = std::round(r.y + (r.height - height) * (1.0f - static_cast<float>(row) * 0.5f));
    glyphs([&](const std::shared_ptr<Texture>& g) {
      TexelImage tex = cache.Texels(g);
      const float w = static_cast<float>(g->width), h = static_cast<float>(g->height);
      if (tex.texels) {
        TexelRect src{0, 0, g->width, g->height};
        TexelPlacement place = Stretch({x, y + (height - h), w, h}, src);
        out.push_back({tex, src, place, {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a), 0, 0, 0, false}});
      }
      x += w;
    });
  }

  // Depth first, parents under their children, siblings in order; a nested canvas draws on its own turn.
  void DrawTree(GameObject* g, bool root) {
    if (!g->activeInHierarchy()) return;
    if (!root && g->GetComponent<Canvas>()) return;
    for (const auto& comp : g->components()) {
      if (!comp->isActiveAndEnabled()) continue;
      const size_t before = out.size();
      const Graphic* drawn = nullptr;
      if (auto* img = dynamic_cast<const Image*>(comp.get())) {
        DrawImage(*img);
        drawn = img;
      } else if (auto* txt = dynamic_cast<const Text*>(comp.get())) {
        DrawText(*txt);
        drawn = txt;
      }
      if (drawn && drawn->ambient)
        for (size_t i = before; i < out.size(); ++i) out[i].ambient = true;
    }
    for (Transform* child : g->transform()->children()) DrawTree(child->gameObject(), false);
  }
};

}  // namespace

void SdlBackend::DrawInterface() {
  static std::vector<Canvas*> order;
  Canvas::InDrawingOrder(order);
  UiPainter painter{*cache_, commands_, static_cast<float>(width_), static_cast<float>(height_), options_.linearFiltering};
  for (Canvas* c : order)
    if (c->isActiveAndEnabled()) painter.DrawTree(c->gameObject(), true);
}

}  // namespace engine
