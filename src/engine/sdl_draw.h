// Inside the SDL backend: our sprite rasterizer, the converted textures and the text rasters.
// Not for the game; sdl_backend.h is the backend's face.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/render.h"


namespace engine {

// Texels ready for our rasterizer: premultiplied ARGB, rows top first.
struct TexelImage {
  const uint32_t* texels = nullptr;
  int pitch = 0;  // texels a row
  bool opaque = false;  // every texel fully opaque: a backdrop overwrites what is under it
  uint64_t stamp = 0;   // new for every conversion: the same stamp, the same texels
  // The texels that are not all clear lie in x0 <= x < x1, y0 <= y < y1 (texture coordinates):
  // a pixel that samples only outside it keeps its colour, so the painter passes over it.
  int inkX0 = 0, inkY0 = 0, inkX1 = 1 << 30, inkY1 = 1 << 30;
  // Optional (TexelCells): per 4 x 4 cell of texels, the one value every texel a bilinear sample
  // starting in the cell can read, when that value is clear or opaque; kMixedCell otherwise.
  const uint32_t* cells = nullptr;
  int cellPitch = 0;  // cells a row
};
// A cell whose texels differ, or are all the same translucent value: sampled as usual.
constexpr uint32_t kMixedCell = 1;
// The cells of `width` x `height` texels (`pitch` a row, padded by one clear column and row as
// the cache pads them): cell (cx, cy) covers texels 4cx..4cx+4 and 4cy..4cy+4, the padding
// included. A sample that starts in a cell of one clear or opaque value is that value, whatever
// its weights, so the painter writes it (or passes over it) without reading a texel.
std::vector<uint32_t> TexelCells(const uint32_t* texels, int pitch, int width, int height, int& cellPitch);
// The same, into `cells` (which keeps its capacity).
void TexelCells(const uint32_t* texels, int pitch, int width, int height, std::vector<uint32_t>& cells, int& cellPitch);
struct TexelRect {
  int x = 0, y = 0, w = 0, h = 0;  // y counts from the top row
};
// Where the pivot lands on screen (pixels, y down), where it is in the texel rectangle, how many
// screen pixels one texel covers (negative: mirrored about the pivot), and the turn
// (counter-clockwise as the player sees it).
struct TexelPlacement {
  float pivotX = 0, pivotY = 0;
  float pivotU = 0, pivotV = 0;
  float pixelsPerTexelX = 1, pixelsPerTexelY = 1;
  float rotationRadians = 0;
};
// Bytes: the colour the texels are multiplied by, the opacity, the colour added (clamped per
// pixel before blending, as the pieces' material does).
struct TexelMaterial {
  uint32_t r = 255, g = 255, b = 255, alpha = 255;
  uint32_t addR = 0, addG = 0, addB = 0;
  bool bilinear = true;
};
// The frame: XRGB pixels and the clip (x0 <= x < x1, y0 <= y < y1).
struct TexelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;  // pixels a row
  int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
};
void DrawTexels(const TexelImage& img, const TexelRect& src, const TexelPlacement& at, const TexelMaterial& m,
                TexelTarget& dst);
// Where the processor allows it the painter samples four pixels of a row at once. Off: one at a
// time, everywhere (the tests hold the two to the same bytes).
void SetFourPixelSprites(bool on);
// Where the processor has AVX2 the painter runs a build of itself for it (the same bytes in
// fewer instructions). Off: the build for every processor. Returns whether the AVX2 build is on.
bool SetAvx2Sprites(bool on);
// A solid rectangle (x0 <= x < x1, y0 <= y < y1, y down) in the material's colour and opacity.
void FillRect(TexelTarget& dst, int x0, int y0, int x1, int y1, const TexelMaterial& m);

// One draw of a frame, recorded in order; the paint threads (paint_threads.h) carry them out.
struct DrawCommand {
  TexelImage img;  // no texels: a solid fill of `fill`
  TexelRect src;
  TexelPlacement at;
  TexelMaterial m;
  int fill[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
  bool ambient = false;  // from an ambient graphic (Graphic::ambient)
};
// The same draw: the same texels (by stamp), rectangle, placement and material.
bool SameDraw(const DrawCommand& a, const DrawCommand& b);
// How far (pixels) `b`'s quad lies from `a`'s (see PlacementShift), when the two differ in their
// placement alone; infinite when they differ otherwise (texels, rectangle, material, fill).
float DrawShift(const DrawCommand& a, const DrawCommand& b);

// The pixel rows a command can touch (y0 <= y < y1, y down); empty (y0 > y1) for a draw that
// cannot be placed.
std::pair<int, int> CommandRows(const DrawCommand& c);
// The largest distance (pixels) between the middle of an edge of `src` placed at `a` and the same
// point placed at `b` (the outline of a round piece, which is what turns); infinite when either
// placement is not finite.
float PlacementShift(const TexelRect& src, const TexelPlacement& a, const TexelPlacement& b);

// Each engine texture converted once per version for the rasterizer, and the text rasters.
class SdlDrawCache {
 public:
  SdlDrawCache();
  SdlDrawCache(const SdlDrawCache&) = delete;
  SdlDrawCache& operator=(const SdlDrawCache&) = delete;

  // Empty image when the texture has no pixels.
  TexelImage Texels(const std::shared_ptr<Texture>& t);
  // The texture halved `level` times (each texel the mean of four, premultiplied), made on first
  // use and kept with the texture: for sprites drawn at a fraction of their size, which then read
  // a copy near their size on screen instead of skipping through the whole picture. `width` and
  // `height` get the copy's size. Level 0 is Texels(t).
  TexelImage Reduced(const std::shared_ptr<Texture>& t, int level, int& width, int& height);
  // A white raster of the label (tinted when drawn), reused while the label stays the same.
  // `align`: 0 left, 1 centre, 2 right, for the lines of a wrapped label. Each label (`label`,
  // any address that stays its own while it is drawn) has one raster: when its text changes it is
  // drawn again in the same texture, whose memory and conversion are kept for it.
  const std::shared_ptr<Texture>& TextRaster(const void* label, const std::string& utf8, int pixelSize, bool bold,
                                             int maxWidth, int align);
  // The raster of one character (its UTF-8 bytes), kept while the fonts stay: a label drawn
  // glyph by glyph finds every digit it ever showed without drawing it again.
  const std::shared_ptr<Texture>& GlyphRaster(std::string_view utf8Char, int pixelSize, bool bold);
  // Drops what went unused for a while: labels that changed, textures that were freed.
  void EndFrame();

  size_t textureCount() const { return converted_.size(); }
  // Times the cache asked for memory for a texture so far: its entry, a conversion outgrowing the
  // room the last one left, a halved copy. A label converted again into its room asks none.
  uint64_t asks() const { return asks_; }
  size_t textCount() const { return texts_.size(); }

 private:
  struct Level {
    std::vector<uint32_t> texels;
    int width = 0, height = 0, pitch = 0;
    bool opaque = false;
    uint64_t stamp = 0;
    int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0;
    std::vector<uint32_t> cells;
    int cellPitch = 0;
    TexelImage Image() const;
    void FindInk();  // and the cells
  };
  struct Converted : Level {
    std::weak_ptr<Texture> source;  // expired: the texture is gone (its address may be reused)
    uint32_t version = 0;
    bool done = false;
    std::vector<Level> reduced;  // halved once, twice, ...
  };
  struct TextEntry {
    std::shared_ptr<Texture> raster;
    std::string text;  // what the raster shows, in what style and fonts
    int pixelSize = 0, maxWidth = 0, align = 0;
    bool bold = false;
    uint64_t fonts = 0;
    int64_t lastUsed = 0;
    int rasters = 0;  // drawn for this label so far
  };
  using TextMap = std::unordered_map<const void*, TextEntry>;

  std::unordered_map<const Texture*, Converted> converted_;
  TextMap texts_;
  // Entries of labels gone unseen, kept (raster and all) for labels that come to be drawn.
  std::vector<TextMap::node_type> spareTexts_;
  using GlyphKey = std::tuple<uint32_t, int, bool, uint64_t>;  // the bytes packed, size, bold, fonts
  std::map<GlyphKey, std::shared_ptr<Texture>> glyphs_;
  int64_t frame_ = 0;
  uint64_t stamps_ = 0;
  uint64_t asks_ = 0;
};

// Text as a white RGBA raster: the shared font chain when one is found, else the built-in
// bitmap font. Never null; an empty text gives a 1 x 1 transparent raster.
std::shared_ptr<Texture> RasterizeLabel(const std::string& utf8, int pixelSize, bool bold, int maxWidth, int align);
// The same, drawn into `t` (its pixels keep their capacity) with its version bumped.
void RasterizeLabelInto(Texture& t, const std::string& utf8, int pixelSize, bool bold, int maxWidth, int align);
// Changes when labels are to be drawn with other fonts (a language switch), so rasters redo.
uint64_t LabelFontsIdentity();
// The built-in 5 x 7 bitmap font: digits, Latin letters and common signs; others draw as a box.
std::shared_ptr<Texture> RasterizeBitmapText(const std::string& utf8, int pixelSize, Color colour);
void RasterizeBitmapTextInto(Texture& t, const std::string& utf8, int pixelSize, Color colour);

}  // namespace engine
