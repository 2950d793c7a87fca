// Text rasterizing for the interface layer: fonts from files (SDL2_ttf, shaped by HarfBuzz),
// fallback chains, system font discovery (fontconfig) and one call that turns a UTF-8 string
// into an RGBA texture. Needs no window: TTF_Init does not touch video, so picture tests run
// headless.
//
// How a renderer uses it:
//   const engine::FontChain& chain = engine::UiFontChain();
//   engine::TextRasterStyle style;  style.pointSize = label->fontSize;  style.bold = label->bold;
//   std::shared_ptr<engine::Texture> t = engine::RasterizeText(label->text, chain, label->color, style);
//   // t->width x t->height pixels, straight (not premultiplied) alpha, 0xAABBGGRR, row 0 on top.
//
// Text runs: each character goes to the first font of the chain that provides its glyph (spaces
// stay with the run they sit in when its font has them). Each run is shaped on its own with its
// script and direction; Arabic and Hebrew runs are right-to-left, and a line whose first strong
// character is Arabic or Hebrew is laid out right-to-left (numbers and Latin words inside it
// keep reading left-to-right).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/render.h"
#include "engine/utf8.h"

struct _TTF_Font;

namespace engine {

// One face of a font file. Sized handles are opened on demand, so one Font serves labels of any
// size. Fonts are shared: labels, chains and the game's font list hold them by shared_ptr.
class Font {
 public:
  // nullptr (and a warning) when the file cannot be opened as a font.
  static std::shared_ptr<Font> Load(const std::string& path, int pointSize, int faceIndex = 0);
  // The same font, but the file is opened only when a glyph, a size or the family is first asked
  // for (a file that then cannot be opened has no glyphs, with a warning). `family` is its name.
  static std::shared_ptr<Font> LoadWhenUsed(const std::string& path, int pointSize, int faceIndex, std::string family);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  std::string name;  // free for the owner (e.g. the language the font serves); starts as the family name
  const std::string& path() const { return path_; }
  int faceIndex() const { return faceIndex_; }
  int pointSize() const { return pointSize_; }
  std::string familyName() const;

  // The file provides a glyph for the character (TTF_GlyphIsProvided32).
  bool HasGlyph(char32_t c) const;
  // Dynamic-atlas semantics: characters the font can render are added to its character set.
  // True when every character could be added; otherwise nothing is added and `missing` (when
  // given) receives the characters the file lacks.
  bool TryAddCharacters(std::u32string_view chars, std::u32string* missing = nullptr);
  bool TryAddCharacters(std::string_view utf8, std::u32string* missing = nullptr) {
    return TryAddCharacters(DecodeUtf8(utf8), missing);
  }
  // Has it already, or can add it.
  bool HasOrCanAdd(char32_t c) const { return characters_.count(c) != 0 || HasGlyph(c); }
  const std::set<char32_t>& characters() const { return characters_; }

  // Fonts to look in when this one lacks a character, in order (searched depth-first).
  std::vector<std::shared_ptr<Font>> fallbackFontTable;

  // A fuller file of the same face, to be switched to once it is at hand (the browser fetches the
  // whole CJK font only when it is needed). SwitchToLaterFile reopens the sized handles from it.
  void SetLaterFile(const std::string& path, int faceIndex);
  void SwitchToLaterFile();
  bool waitsForLaterFile() const { return !laterPath_.empty(); }
  // Hangul, kana, CJK ideographs and punctuation, full-width forms.
  static bool IsCjk(char32_t c);

  // The SDL2_ttf handle at a point size (0: the font's own), opened once per size. nullptr when
  // the size cannot be opened.
  _TTF_Font* Handle(int pointSize = 0) const;

 private:
  Font() = default;
  std::string path_;
  int faceIndex_ = 0;
  int pointSize_ = 0;
  std::set<char32_t> characters_;
  _TTF_Font* AnyHandle() const;  // at whatever size it is set to (for what sizes do not change)
  mutable std::map<int, _TTF_Font*> handles_;
  mutable _TTF_Font* probe_ = nullptr;  // opened to be asked about glyphs; nothing drawn with it yet
  mutable int probeSize_ = 0;
  mutable bool probeFailed_ = false;
  std::string laterPath_;
  int laterFace_ = 0;
};

// An ordered list of fonts: the first that has a character draws it.
class FontChain {
 public:
  FontChain() = default;
  explicit FontChain(std::vector<std::shared_ptr<Font>> fonts) : fonts_(std::move(fonts)) {}
  // `root`, then its fallback tables depth-first (each font once).
  static FontChain FromFallbacks(const std::shared_ptr<Font>& root);

  void Add(std::shared_ptr<Font> f) {
    if (f) fonts_.push_back(std::move(f));
  }
  const std::vector<std::shared_ptr<Font>>& fonts() const { return fonts_; }
  bool empty() const { return fonts_.empty(); }
  // The first font that has the character; nullptr when none has it.
  Font* FontFor(char32_t c) const;
  // Characters none of the fonts has.
  std::u32string Missing(std::string_view utf8) const;

 private:
  std::vector<std::shared_ptr<Font>> fonts_;
};

enum class TextAlign { Left, Center, Right };

struct TextRasterStyle {
  int pointSize = 0;    // 0: each font's own size
  bool bold = false;
  int maxWidth = 0;     // > 0: wrap lines at spaces (or between CJK characters) to this many pixels
  TextAlign align = TextAlign::Left;  // of lines within the texture
};

// Rasterizes UTF-8 text ("\n" breaks lines). Characters no font of the chain has are skipped
// (a warning names them once per character). Empty text or an empty chain gives a 0 x 0 texture.
std::shared_ptr<Texture> RasterizeText(const std::string& utf8, const FontChain& chain, Color color,
                                       const TextRasterStyle& style);
std::shared_ptr<Texture> RasterizeText(const std::string& utf8, const FontChain& chain, Color color,
                                       int maxWidth = 0);
// The same, drawn into `texture` (its pixels keep their capacity) with its version bumped: a
// label that changes is drawn again in the memory it had.
void RasterizeTextInto(Texture& texture, const std::string& utf8, const FontChain& chain, Color color,
                       const TextRasterStyle& style);

// The fonts installed on this machine (outline fonts only, as fontconfig lists them), one path
// per file. Empty when fontconfig finds none.
std::vector<std::string> SystemFontPaths();
// The file fontconfig picks for a family name ("Noto Sans Arabic"), or "" when its best match
// is some other family. `faceIndex` receives the face within a collection (.ttc).
std::string FindSystemFont(const std::string& family, int* faceIndex = nullptr);

// The chain interface labels are drawn with: the one last set (the game's font list sets it),
// else DefaultFontChain(). Setting an empty chain returns to the default.
void SetUiFontChain(FontChain chain);
const FontChain& UiFontChain();
// Changes whenever SetUiFontChain sets other fonts: labels drawn before are to be drawn again.
uint64_t UiFontChainGeneration();

// Which regional face of the CJK fonts draws Han characters, kana and hangul: the same code point
// has a different glyph in Japanese, Chinese (Simplified, Traditional) and Korean typography.
enum class CjkFace { Japanese, SimplifiedChinese, TraditionalChinese, Korean };
constexpr int kCjkFaceCount = 4;
const char* CjkFamily(CjkFace face);  // "Noto Sans CJK JP", "... SC", "... TC", "... KR"

// Noto Sans, then the CJK face asked for, Arabic, Hebrew, Devanagari (whichever are installed),
// then DejaVu Sans: covers all of the game's languages. Each built once, at 32 pt, sharing the
// fonts they have in common; pass a point size in the style. Without an argument, Japanese.
const FontChain& DefaultFontChain(CjkFace cjk);
const FontChain& DefaultFontChain();

}  // namespace engine
