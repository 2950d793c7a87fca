// Labels as pixels: the shared font chain when the machine has fonts, else a bitmap font of our
// own, so a score is readable even on a bare machine.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/font.h"
#include "engine/render.h"
#include "engine/sdl_draw.h"

namespace engine {

namespace {

// 5 x 7 glyphs, one byte a row from the top, bit 4 the leftmost column.
struct Glyph {
  char c;
  uint8_t rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},                      {'.', {0, 0, 0, 0, 0, 0x0C, 0x0C}},
    {',', {0, 0, 0, 0, 0x0C, 0x04, 0x08}},             {':', {0, 0x0C, 0x0C, 0, 0x0C, 0x0C, 0}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0, 0x04}},    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0, 0x04}},
    {'-', {0, 0, 0, 0x1F, 0, 0, 0}},                   {'+', {0, 0x04, 0x04, 0x1F, 0x04, 0x04, 0}},
    {'/', {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0}},       {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'\'', {0x0C, 0x04, 0x08, 0, 0, 0, 0}},            {'"', {0x0A, 0x0A, 0, 0, 0, 0, 0}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'=', {0, 0, 0x1F, 0, 0x1F, 0, 0}},                {'*', {0, 0x04, 0x15, 0x0E, 0x15, 0x04, 0}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}}, {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}}, {'_', {0, 0, 0, 0, 0, 0, 0x1F}},
};
constexpr uint8_t kMissing[7] = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};

constexpr int kCellW = 6, kCellH = 9;  // a glyph plus a column of spacing, and two rows of leading

const uint8_t* GlyphRows(char32_t c) {
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  for (const Glyph& g : kGlyphs)
    if (static_cast<char32_t>(static_cast<unsigned char>(g.c)) == c) return g.rows;
  return kMissing;
}

// Enough UTF-8 for the bitmap font: anything malformed or beyond ASCII draws as the box. Calls
// each(line, column, character) in order and gives the number of lines and the longest line.
template <class Each>
void ForEachCell(const std::string& utf8, size_t& lines, size_t& longest, Each&& each) {
  lines = 1;
  longest = 0;
  size_t column = 0;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    char32_t c = b < 0x80 ? b : 0xFFFD;
    i += len;
    if (c == '\n') {
      ++lines;
      column = 0;
    } else if (c != '\r') {
      each(lines - 1, column, c);
      longest = std::max(longest, ++column);
    }
  }
}

}  // namespace

std::shared_ptr<Texture> RasterizeBitmapText(const std::string& utf8, int pixelSize, Color colour) {
  auto t = std::make_shared<Texture>();
  RasterizeBitmapTextInto(*t, utf8, pixelSize, colour);
  return t;
}

void RasterizeBitmapTextInto(Texture& t, const std::string& utf8, int pixelSize, Color colour) {
  ++t.version;
  size_t lines = 0, longest = 0;
  ForEachCell(utf8, lines, longest, [](size_t, size_t, char32_t) {});
  if (longest == 0) {  // nothing to draw: one clear texel
    t.width = t.height = 1;
    t.pixels.assign(1, 0);
    return;
  }
  int s = std::max(1, static_cast<int>(std::lround(pixelSize / static_cast<float>(kCellH))));
  t.width = static_cast<int>(longest) * kCellW * s;
  t.height = static_cast<int>(lines) * kCellH * s;
  t.pixels.assign(static_cast<size_t>(t.width) * static_cast<size_t>(t.height), 0);
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
  uint32_t ink = byte(colour.r) | byte(colour.g) << 8 | byte(colour.b) << 16 | byte(colour.a) << 24;
  ForEachCell(utf8, lines, longest, [&](size_t li, size_t ci, char32_t c) {
    const uint8_t* rows = GlyphRows(c);
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 5; ++gx) {
        if (!(rows[gy] & (0x10 >> gx))) continue;
        int x0 = (static_cast<int>(ci) * kCellW + gx) * s;
        int y0 = (static_cast<int>(li) * kCellH + 1 + gy) * s;
        for (int y = y0; y < y0 + s; ++y)
          for (int x = x0; x < x0 + s; ++x) t.pixels[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)] = ink;
      }
  });
}

namespace {
// The game sets the chain for its language; until then the default covers every script we use.
const FontChain& LabelFonts() { return UiFontChain(); }
}  // namespace

uint64_t LabelFontsIdentity() { return UiFontChainGeneration(); }

std::shared_ptr<Texture> RasterizeLabel(const std::string& utf8, int pixelSize, bool bold, int maxWidth, int align) {
  auto t = std::make_shared<Texture>();
  RasterizeLabelInto(*t, utf8, pixelSize, bold, maxWidth, align);
  return t;
}

void RasterizeLabelInto(Texture& t, const std::string& utf8, int pixelSize, bool bold, int maxWidth, int align) {
  const FontChain& chain = LabelFonts();
  if (!chain.empty()) {
    TextRasterStyle style;
    style.pointSize = pixelSize;  // points are pixels at the 72 dpi the rasterizer assumes
    style.bold = bold;
    style.maxWidth = maxWidth;
    style.align = align == 1 ? TextAlign::Center : align == 2 ? TextAlign::Right : TextAlign::Left;
    RasterizeTextInto(t, utf8, chain, Color::White(), style);
    if (t.width > 0 && t.height > 0) return;
  }
  // No system font at all: our bitmap font still shows digits and Latin letters.
  RasterizeBitmapTextInto(t, utf8, pixelSize, Color::White());
}

}  // namespace engine
