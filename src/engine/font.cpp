#include "engine/font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <strings.h>
#include <unordered_set>

#include "engine/log.h"

namespace engine {

// ------------------------------------------------------------------ Font

namespace {
bool EnsureTtf() {
  if (TTF_WasInit()) return true;
  if (TTF_Init() != 0) {
    Log::Error("font: TTF_Init failed: {}", TTF_GetError());
    return false;
  }
  return true;
}
}  // namespace

std::shared_ptr<Font> Font::Load(const std::string& path, int pointSize, int faceIndex) {
  if (!EnsureTtf()) return nullptr;
  if (pointSize <= 0) pointSize = 32;
  TTF_Font* h = TTF_OpenFontIndex(path.c_str(), pointSize, faceIndex);
  if (!h) {
    Log::Warning("font: cannot open '{}' (face {}): {}", path, faceIndex, TTF_GetError());
    return nullptr;
  }
  std::shared_ptr<Font> f(new Font());
  f->path_ = path;
  f->faceIndex_ = faceIndex;
  f->pointSize_ = pointSize;
  f->handles_[pointSize] = h;
  f->name = f->familyName();
  return f;
}

std::shared_ptr<Font> Font::LoadWhenUsed(const std::string& path, int pointSize, int faceIndex, std::string family) {
  std::shared_ptr<Font> f(new Font());
  f->path_ = path;
  f->faceIndex_ = faceIndex;
  f->pointSize_ = pointSize > 0 ? pointSize : 32;
  f->name = std::move(family);
  return f;
}

Font::~Font() {
  if (!TTF_WasInit()) return;  // the library is gone already; its handles went with it
  for (auto& [size, h] : handles_)
    if (h) TTF_CloseFont(h);
  if (probe_) TTF_CloseFont(probe_);
}

std::string Font::familyName() const {
  TTF_Font* h = AnyHandle();
  const char* n = h ? TTF_FontFaceFamilyName(h) : nullptr;
  return n ? n : "";
}

// A handle per size: each keeps the glyphs it drew, so a label that changes (the score) finds its
// digits drawn already. Sizes are opened as labels ask for them; a face opened only to be asked
// about glyphs (a fallback font the chain looked in) is set to the first size drawn with instead
// of staying open beside it, since each face costs FreeType and HarfBuzz its tables (a megabyte
// and more for the CJK font).
TTF_Font* Font::Handle(int pointSize) const {
  if (pointSize <= 0) pointSize = pointSize_;
  auto it = handles_.find(pointSize);
  if (it != handles_.end()) return it->second;
  if (probe_ && (probeSize_ == pointSize || TTF_SetFontSize(probe_, pointSize) == 0)) {
    TTF_Font* h = probe_;
    probe_ = nullptr;
    return handles_[pointSize] = h;
  }
  if (!EnsureTtf()) return nullptr;
  TTF_Font* h = TTF_OpenFontIndex(path_.c_str(), pointSize, faceIndex_);
  if (!h) Log::Warning("font: cannot open '{}' at {} pt: {}", path_, pointSize, TTF_GetError());
  handles_[pointSize] = h;
  return h;
}

// What does not depend on the size (the family, whether a glyph is there) is read from any face
// already open, or from one opened for it at the font's own size.
TTF_Font* Font::AnyHandle() const {
  for (const auto& [size, h] : handles_)
    if (h) return h;
  if (probe_ || probeFailed_ || !handles_.empty() || !EnsureTtf()) return probe_;
  probe_ = TTF_OpenFontIndex(path_.c_str(), pointSize_, faceIndex_);
  probeSize_ = pointSize_;
  if (!probe_) {
    Log::Warning("font: cannot open '{}' at {} pt: {}", path_, pointSize_, TTF_GetError());
    probeFailed_ = true;
  }
  return probe_;
}

#if defined(__EMSCRIPTEN__)
namespace {
void FetchLaterFonts();
}
#endif

bool Font::HasGlyph(char32_t c) const {
  TTF_Font* h = AnyHandle();  // whether a glyph is there does not depend on the size
  const bool has = h && TTF_GlyphIsProvided32(h, static_cast<Uint32>(c)) != 0;
#if defined(__EMSCRIPTEN__)
  // The page carries a cut of the CJK font; the first CJK character it lacks brings the whole one.
  if (!has && !laterPath_.empty() && IsCjk(c)) FetchLaterFonts();
#endif
  return has;
}

bool Font::IsCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

void Font::SetLaterFile(const std::string& path, int faceIndex) {
  laterPath_ = path;
  laterFace_ = faceIndex;
}

void Font::SwitchToLaterFile() {
  if (laterPath_.empty()) return;
  if (TTF_WasInit()) {
    for (auto& [size, h] : handles_)
      if (h) TTF_CloseFont(h);
    if (probe_) TTF_CloseFont(probe_);
  }
  handles_.clear();
  probe_ = nullptr;
  probeFailed_ = false;
  path_ = laterPath_;
  faceIndex_ = laterFace_;
  laterPath_.clear();
}

bool Font::TryAddCharacters(std::u32string_view chars, std::u32string* missing) {
  std::u32string lacking;
  for (char32_t c : chars)
    if (!HasOrCanAdd(c) && lacking.find(c) == std::u32string::npos) lacking += c;
  if (missing) *missing = lacking;
  if (!lacking.empty()) return false;
  characters_.insert(chars.begin(), chars.end());
  return true;
}

// ------------------------------------------------------------------ FontChain

FontChain FontChain::FromFallbacks(const std::shared_ptr<Font>& root) {
  FontChain chain;
  std::unordered_set<const Font*> seen;
  // Depth-first, each font once: a fallback table that points back up cannot loop.
  auto walk = [&](auto& self, const std::shared_ptr<Font>& f) -> void {
    if (!f || !seen.insert(f.get()).second) return;
    chain.fonts_.push_back(f);
    for (const auto& next : f->fallbackFontTable) self(self, next);
  };
  walk(walk, root);
  return chain;
}

Font* FontChain::FontFor(char32_t c) const {
  for (const auto& f : fonts_)
    if (f->HasGlyph(c)) return f.get();
  return nullptr;
}

std::u32string FontChain::Missing(std::string_view utf8) const {
  std::u32string out;
  for (char32_t c : DecodeUtf8(utf8))
    if (c != U'\n' && c != U'\r' && !FontFor(c) && out.find(c) == std::u32string::npos) out += c;
  return out;
}

// ------------------------------------------------------------------ layout

namespace {

enum class Dir { L, R, N };

bool IsRtl(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0x00A0; }

bool IsNeutral(char32_t c) {
  if (c < 0x80) return !((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'));
  return IsSpace(c) || (c >= 0x2000 && c <= 0x206F);
}

bool IsDigit(char32_t c) { return (c >= U'0' && c <= U'9'); }

Dir Direction(char32_t c) {
  if (IsRtl(c)) return Dir::R;
  if (IsNeutral(c)) return Dir::N;
  return Dir::L;  // letters of every other script, and digits (they read left-to-right)
}

// Characters that allow a line break before them even without a space (CJK ideographs, kana).
bool BreaksAnywhere(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Marks that must not start a line (they close what precedes them).
bool IsClosingMark(char32_t c) {
  return std::u32string_view(U",.!?:;)]}\u3001\u3002\uFF0C\uFF0E\uFF01\uFF1F\uFF09\u300D\u300F\u3011\u30FC").find(c) !=
         std::u32string_view::npos;
}

const char* ScriptOf(char32_t c) {
  if (c >= 0x0590 && c <= 0x05FF) return "Hebr";
  if (IsRtl(c)) return "Arab";
  if (c >= 0x0900 && c <= 0x097F) return "Deva";
  if (c >= 0x0400 && c <= 0x052F) return "Cyrl";
  if (c >= 0x0370 && c <= 0x03FF) return "Grek";
  if (c >= 0xAC00 && c <= 0xD7AF) return "Hang";
  if (c >= 0x1100 && c <= 0x11FF) return "Hang";
  if (c >= 0x3040 && c <= 0x309F) return "Hira";
  if (c >= 0x30A0 && c <= 0x30FF) return "Kana";
  if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return "Hani";
  return nullptr;  // common: takes the script of its run
}

// A run: characters of one font and one embedding level, a stretch of the layout's kept text.
struct Run {
  Font* font = nullptr;
  int level = 0;
  size_t begin = 0, end = 0;
  SDL_Surface* surface = nullptr;  // drawn, until it is blitted
  int width = 0;
};

// A line: its runs (visual order once reordered), a stretch of the layout's runs.
struct LineBox {
  size_t runBegin = 0, runEnd = 0;
  int width = 0, ascent = 0, descent = 0;
};

// What a raster is worked out in. Kept from raster to raster on each thread, so a label that
// changes (the score) finds every buffer sized already and draws without asking for memory.
struct Layout {
  std::u32string text;        // the whole text decoded, without '\r'
  std::vector<Font*> fonts;   // per character of the piece being split into runs
  std::vector<Dir> dirs;
  std::u32string kept;        // the characters some font has, line after line
  std::vector<Run> runs;      // line after line
  std::vector<LineBox> lines;
  std::vector<std::pair<size_t, size_t>> tokens, wrapped;  // stretches of `text`
  std::u32string measureKept;  // the same, for a candidate line being measured
  std::vector<Run> measureRuns;
  std::u32string missing, measureMissing;
  std::string utf8;  // a run's characters as SDL_ttf takes them
};

Layout& ThreadLayout() {
  thread_local Layout layout;
  return layout;
}

// Splits one line into runs of one font and one embedding level, in logical order: appended to
// `runs`, their characters to `kept` (characters no font has are left out, after their direction
// has counted).
void MakeRuns(std::u32string_view line, const FontChain& chain, std::u32string& missing, Layout& l,
              std::u32string& kept, std::vector<Run>& runs) {
  std::vector<Font*>& fonts = l.fonts;
  std::vector<Dir>& dirs = l.dirs;
  fonts.assign(line.size(), nullptr);
  dirs.assign(line.size(), Dir::L);
  Dir paragraph = Dir::L;
  bool paragraphSet = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char32_t c = line[i];
    if (IsSpace(c) && i > 0 && fonts[i - 1] && fonts[i - 1]->HasGlyph(c)) fonts[i] = fonts[i - 1];
    else fonts[i] = chain.FontFor(c);
    if (!fonts[i] && missing.find(c) == std::u32string::npos) missing += c;
    dirs[i] = Direction(c);
    if (!paragraphSet && dirs[i] != Dir::N && !IsDigit(c)) {
      paragraph = dirs[i];
      paragraphSet = true;
    }
  }
  // Neutrals between two of the same direction take it; others take the paragraph's.
  for (size_t i = 0; i < line.size(); ++i) {
    if (dirs[i] != Dir::N) continue;
    size_t j = i;
    while (j < line.size() && dirs[j] == Dir::N) ++j;
    Dir before = i > 0 ? dirs[i - 1] : paragraph;
    Dir after = j < line.size() ? dirs[j] : paragraph;
    Dir d = before == after ? before : paragraph;
    for (size_t k = i; k < j; ++k) dirs[k] = d;
    i = j - 1;
  }
  const bool rtl = paragraph == Dir::R;
  const size_t first = runs.size();
  for (size_t i = 0; i < line.size(); ++i) {
    if (!fonts[i]) continue;
    int level = rtl ? (dirs[i] == Dir::R ? 1 : 2) : (dirs[i] == Dir::R ? 1 : 0);
    if (runs.size() == first || runs.back().font != fonts[i] || runs.back().level != level)
      runs.push_back({fonts[i], level, kept.size(), kept.size()});
    kept += line[i];
    runs.back().end = kept.size();
  }
}

// Visual order: from the highest level down to the lowest odd one, reverse every stretch of runs
// at that level or above (the runs from `first` on: one line's).
void ReorderRuns(std::vector<Run>& runs, size_t first) {
  if (runs.size() <= first) return;
  int highest = 0, lowestOdd = 1000;
  for (size_t i = first; i < runs.size(); ++i) {
    highest = std::max(highest, runs[i].level);
    if (runs[i].level % 2) lowestOdd = std::min(lowestOdd, runs[i].level);
  }
  for (int lvl = highest; lvl >= lowestOdd; --lvl) {
    for (size_t i = first; i < runs.size();) {
      if (runs[i].level < lvl) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && runs[j].level >= lvl) ++j;
      std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
      i = j;
    }
  }
}

TTF_Font* Prepare(const Run& run, const std::u32string& kept, const TextRasterStyle& style) {
  TTF_Font* h = run.font->Handle(style.pointSize);
  if (!h) return nullptr;
  TTF_SetFontStyle(h, style.bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
  const char* script = nullptr;
  for (size_t i = run.begin; i < run.end; ++i)
    if ((script = ScriptOf(kept[i]))) break;
  TTF_SetFontScriptName(h, script ? script : "Latn");
  TTF_SetFontDirection(h, run.level % 2 ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  return h;
}

// The run's characters as UTF-8, in the layout's buffer.
const char* RunUtf8(const Run& run, const std::u32string& kept, Layout& l) {
  l.utf8.clear();
  for (size_t i = run.begin; i < run.end; ++i) AppendUtf8(l.utf8, kept[i]);
  return l.utf8.c_str();
}

int MeasureLine(std::u32string_view text, const FontChain& chain, const TextRasterStyle& style, Layout& l) {
  l.measureMissing.clear();
  l.measureKept.clear();
  l.measureRuns.clear();
  MakeRuns(text, chain, l.measureMissing, l, l.measureKept, l.measureRuns);
  int width = 0;
  for (const Run& run : l.measureRuns) {
    TTF_Font* h = Prepare(run, l.measureKept, style);
    int w = 0, hgt = 0;
    if (h && TTF_SizeUTF8(h, RunUtf8(run, l.measureKept, l), &w, &hgt) == 0) width += w;
  }
  return width;
}

bool IsWrapSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Greedy wrap at spaces and before CJK characters; a word wider than the line stays whole. The
// paragraph is l.text[begin, end); its lines go to l.wrapped as stretches of l.text.
void Wrap(size_t begin, size_t end, const FontChain& chain, const TextRasterStyle& style, Layout& l) {
  const std::u32string& text = l.text;
  l.wrapped.clear();
  if (style.maxWidth <= 0 || begin == end) {
    l.wrapped.emplace_back(begin, end);
    return;
  }
  // Each token: optional leading spaces, then a word or one CJK character.
  l.tokens.clear();
  size_t cur = begin;
  bool curHasWord = false;
  for (size_t i = begin; i < end; ++i) {
    const char32_t c = text[i];
    bool boundary = i > cur && ((IsSpace(c) && !IsSpace(text[i - 1])) ||
                                (curHasWord && !IsClosingMark(c) && (BreaksAnywhere(c) || BreaksAnywhere(text[i - 1]))));
    if (boundary) {
      l.tokens.emplace_back(cur, i);
      cur = i;
      curHasWord = false;
    }
    curHasWord = curHasWord || !IsWrapSpace(c);
  }
  if (cur < end) l.tokens.emplace_back(cur, end);

  // A line always ends where the next token starts, so a line and a token make one stretch.
  size_t lineBegin = begin, lineEnd = begin;
  for (const auto& [tokenBegin, tokenEnd] : l.tokens) {
    const std::u32string_view candidate(text.data() + lineBegin, tokenEnd - lineBegin);
    if (lineEnd > lineBegin && MeasureLine(candidate, chain, style, l) > style.maxWidth) {
      l.wrapped.emplace_back(lineBegin, lineEnd);
      size_t start = tokenBegin;
      while (start < tokenEnd && IsWrapSpace(text[start])) ++start;
      lineBegin = start;
    }
    lineEnd = tokenEnd;
  }
  l.wrapped.emplace_back(lineBegin, lineEnd);
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Straight-alpha "over" of an ARGB8888 surface onto the RGBA texture.
void Blit(const SDL_Surface* s, Texture& t, int ox, int oy) {
  for (int y = 0; y < s->h; ++y) {
    int ty = oy + y;
    if (ty < 0 || ty >= t.height) continue;
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      int tx = ox + x;
      if (tx < 0 || tx >= t.width) continue;
      uint32_t p = row[x];
      float sa = static_cast<float>(p >> 24) / 255.0f;
      if (sa <= 0) continue;
      float sr = static_cast<float>((p >> 16) & 255), sg = static_cast<float>((p >> 8) & 255), sb = static_cast<float>(p & 255);
      uint32_t& d = t.pixels[static_cast<size_t>(ty) * static_cast<size_t>(t.width) + static_cast<size_t>(tx)];
      float da = static_cast<float>(d >> 24) / 255.0f;
      float dr = static_cast<float>(d & 255), dg = static_cast<float>((d >> 8) & 255), db = static_cast<float>((d >> 16) & 255);
      float oa = sa + da * (1 - sa);
      auto mix = [&](float sc, float dc) { return (sc * sa + dc * da * (1 - sa)) / oa; };
      auto r = static_cast<uint32_t>(std::lround(mix(sr, dr))), g = static_cast<uint32_t>(std::lround(mix(sg, dg))),
           b = static_cast<uint32_t>(std::lround(mix(sb, db))), a = static_cast<uint32_t>(std::lround(oa * 255));
      d = (a << 24) | (b << 16) | (g << 8) | r;
    }
  }
}

}  // namespace

std::shared_ptr<Texture> RasterizeText(const std::string& utf8, const FontChain& chain, Color color, int maxWidth) {
  TextRasterStyle style;
  style.maxWidth = maxWidth;
  return RasterizeText(utf8, chain, color, style);
}

std::shared_ptr<Texture> RasterizeText(const std::string& utf8, const FontChain& chain, Color color,
                                       const TextRasterStyle& style) {
  auto texture = std::make_shared<Texture>();
  RasterizeTextInto(*texture, utf8, chain, color, style);
  return texture;
}

void RasterizeTextInto(Texture& texture, const std::string& utf8, const FontChain& chain, Color color,
                       const TextRasterStyle& style) {
  texture.width = texture.height = 0;
  texture.pixels.clear();
  ++texture.version;
  if (utf8.empty() || chain.empty() || !EnsureTtf()) return;

  Layout& l = ThreadLayout();
  DecodeUtf8(utf8, l.text);
  std::erase(l.text, U'\r');
  const SDL_Color fg{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  l.missing.clear();
  l.kept.clear();
  l.runs.clear();
  l.lines.clear();
  for (size_t paragraph = 0; paragraph <= l.text.size();) {
    size_t paragraphEnd = std::min(l.text.find(U'\n', paragraph), l.text.size());
    Wrap(paragraph, paragraphEnd, chain, style, l);
    for (const auto& [begin, end] : l.wrapped) {
      LineBox line;
      line.runBegin = l.runs.size();
      MakeRuns(std::u32string_view(l.text).substr(begin, end - begin), chain, l.missing, l, l.kept, l.runs);
      ReorderRuns(l.runs, line.runBegin);
      line.runEnd = l.runs.size();
      for (size_t i = line.runBegin; i < line.runEnd; ++i) {
        Run& run = l.runs[i];
        TTF_Font* h = Prepare(run, l.kept, style);
        SDL_Surface* s = h ? TTF_RenderUTF8_Blended(h, RunUtf8(run, l.kept, l), fg) : nullptr;
        int w = 0, hgt = 0;
        if (s) w = s->w;
        else if (h) TTF_SizeUTF8(h, RunUtf8(run, l.kept, l), &w, &hgt);  // blank runs render nothing
        run.surface = s;
        run.width = w;
        line.width += w;
        if (h) {
          line.ascent = std::max(line.ascent, TTF_FontAscent(h));
          line.descent = std::max(line.descent, -TTF_FontDescent(h));
        }
      }
      if (line.runEnd == line.runBegin) {  // an empty line still takes the height of the first font
        if (TTF_Font* h = chain.fonts().front()->Handle(style.pointSize)) {
          line.ascent = TTF_FontAscent(h);
          line.descent = -TTF_FontDescent(h);
        }
      }
      l.lines.push_back(line);
    }
    paragraph = paragraphEnd + 1;
  }
  if (!l.missing.empty())
    Log::Warning("font: no font of the chain has {} (skipped in \"{}\")", EncodeUtf8(l.missing), utf8);

  int width = 0, height = 0;
  for (const LineBox& line : l.lines) {
    width = std::max(width, line.width);
    height += line.ascent + line.descent;
  }
  if (width > 0 && height > 0) {
    texture.width = width;
    texture.height = height;
    texture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  }
  int top = 0;
  for (const LineBox& line : l.lines) {
    int x = style.align == TextAlign::Left ? 0 : style.align == TextAlign::Center ? (width - line.width) / 2 : width - line.width;
    for (size_t i = line.runBegin; i < line.runEnd; ++i) {
      const Run& run = l.runs[i];
      if (SDL_Surface* s = run.surface) {
        TTF_Font* h = run.font->Handle(style.pointSize);
        if (texture.width > 0) Blit(s, texture, x, top + line.ascent - TTF_FontAscent(h));
        SDL_FreeSurface(s);
      }
      x += run.width;
    }
    top += line.ascent + line.descent;
  }
}

// ------------------------------------------------------------------ system fonts

#if defined(__EMSCRIPTEN__)
// The browser has no font folders: the page brings its fonts under /fonts (see web/make_fonts.py).
// The CJK families start from a cut with the characters of the language list; the whole font,
// 19 MB, is fetched the first time a CJK character is missing (a CJK language was chosen), and
// the labels are drawn again once it is in.
namespace {
struct BundledFont {
  const char* family;
  const char* path;
  int face;          // in the whole CJK collection, for the CJK families
};
constexpr const char* kCjkCut = "/fonts/NotoSansCJK-names.otf";
constexpr const char* kCjkWhole = "/fonts/NotoSansCJK-Regular.ttc";
constexpr const char* kCjkWholeUrl = "fonts/NotoSansCJK-Regular.ttc";
constexpr BundledFont kBundled[] = {
    {"Noto Sans", "/fonts/NotoSans-Regular.ttf", 0},
    {"Noto Sans Arabic", "/fonts/NotoSansArabic-Regular.ttf", 0},
    {"Noto Sans Hebrew", "/fonts/NotoSansHebrew-Regular.ttf", 0},
    {"Noto Sans Devanagari", "/fonts/NotoSansDevanagari-Regular.ttf", 0},
    {"DejaVu Sans", "/fonts/DejaVuSans.ttf", 0},
    {"Noto Sans CJK JP", kCjkCut, 0},
    {"Noto Sans CJK KR", kCjkCut, 1},
    {"Noto Sans CJK SC", kCjkCut, 2},
    {"Noto Sans CJK TC", kCjkCut, 3},
};

uint64_t& UiChainGenerationSlot();

// The fonts waiting for the whole file, and whether it is on its way.
std::vector<std::weak_ptr<Font>>& LaterFonts() {
  static std::vector<std::weak_ptr<Font>> fonts;
  return fonts;
}
enum class Fetch { NotYet, Coming, Failed };
Fetch g_fetch = Fetch::NotYet;

void LaterFontsArrived(const char* path) {
  Log::Info("font: {} is in; CJK text is drawn with it", path);
  for (auto& weak : LaterFonts())
    if (std::shared_ptr<Font> f = weak.lock()) f->SwitchToLaterFile();
  LaterFonts().clear();
  ++UiChainGenerationSlot();  // every label drawn with the cut is drawn again
}

void LaterFontsFailed(const char* path) {
  g_fetch = Fetch::Failed;
  Log::Warning("font: could not fetch {}; CJK text outside the language list shows gaps", path);
}

void FetchLaterFonts() {
  if (g_fetch != Fetch::NotYet) return;
  g_fetch = Fetch::Coming;
  Log::Info("font: fetching {}", kCjkWholeUrl);
  emscripten_async_wget(kCjkWholeUrl, kCjkWhole, LaterFontsArrived, LaterFontsFailed);
}

const BundledFont* Bundled(const std::string& family) {
  for (const BundledFont& b : kBundled)
    if (strcasecmp(b.family, family.c_str()) == 0) return &b;
  return nullptr;
}
}  // namespace

std::vector<std::string> SystemFontPaths() {
  std::vector<std::string> out;
  for (const BundledFont& b : kBundled)
    if (std::find(out.begin(), out.end(), b.path) == out.end()) out.push_back(b.path);
  return out;
}

std::string FindSystemFont(const std::string& family, int* faceIndex) {
  const BundledFont* b = Bundled(family);
  if (!b) return {};
  if (faceIndex) *faceIndex = 0;  // the cut holds one face
  return b->path;
}

// Opens a bundled family; a CJK one is marked to switch to the whole font when it comes.
namespace {
std::shared_ptr<Font> OpenBundled(const std::string& family, const std::string& path, int index) {
  std::shared_ptr<Font> f = Font::Load(path, 32, index);
  const BundledFont* b = Bundled(family);
  if (f && b && path == kCjkCut) {
    f->SetLaterFile(kCjkWhole, b->face);
    LaterFonts().push_back(f);
  }
  return f;
}
}  // namespace
#else

std::vector<std::string> SystemFontPaths() {
  std::vector<std::string> out;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::unordered_set<std::string> seen;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
        std::string path(reinterpret_cast<const char*>(file));
        if (seen.insert(path).second) out.push_back(path);
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return out;
}

std::string FindSystemFont(const std::string& family, int* faceIndex) {
  std::string result;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!pattern) return result;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult r = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &r);
  if (match) {
    // The best match can be a stand-in family; only the family asked for counts.
    bool sameFamily = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      if (name && strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) sameFamily = true;
    FcChar8* file = nullptr;
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      result = reinterpret_cast<const char*>(file);
      int index = 0;
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      if (faceIndex) *faceIndex = index;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return result;
}


namespace {
// Opened when first asked for a glyph: the chain asks its fonts in order, so text in the scripts
// of the first font never opens the others (the CJK face alone costs FreeType a megabyte or more).
std::shared_ptr<Font> OpenBundled(const std::string& family, const std::string& path, int index) {
  return Font::LoadWhenUsed(path, 32, index, family);
}
}  // namespace
#endif

namespace {
FontChain& UiChainSlot() {
  static FontChain chain;
  return chain;
}
}  // namespace

namespace {
uint64_t& UiChainGenerationSlot() {
  static uint64_t generation = 0;
  return generation;
}
uint64_t& UiChainGeneration() { return UiChainGenerationSlot(); }
}  // namespace

void SetUiFontChain(FontChain chain) {
  FontChain& slot = UiChainSlot();
  // The same fonts again (a scene that sets its chain anew) keep the labels' rasters.
  if (slot.fonts() == chain.fonts()) return;
  slot = std::move(chain);
  ++UiChainGeneration();
}

const FontChain& UiFontChain() { return UiChainSlot().empty() ? DefaultFontChain() : UiChainSlot(); }

uint64_t UiFontChainGeneration() { return UiChainGeneration(); }

const char* CjkFamily(CjkFace face) {
  switch (face) {
    case CjkFace::SimplifiedChinese: return "Noto Sans CJK SC";
    case CjkFace::TraditionalChinese: return "Noto Sans CJK TC";
    case CjkFace::Korean: return "Noto Sans CJK KR";
    case CjkFace::Japanese: break;
  }
  return "Noto Sans CJK JP";
}

const FontChain& DefaultFontChain(CjkFace cjk) {
  // Each family is opened once and shared by the chains; a missing one is reported once.
  static std::map<std::string, std::shared_ptr<Font>> opened;
  static std::array<std::unique_ptr<FontChain>, kCjkFaceCount> chains;
  auto slot = static_cast<size_t>(cjk);
  if (slot >= chains.size()) slot = 0;
  if (chains[slot]) return *chains[slot];
  auto chain = std::make_unique<FontChain>();
  for (const char* family : {"Noto Sans", CjkFamily(static_cast<CjkFace>(slot)), "Noto Sans Arabic", "Noto Sans Hebrew",
                             "Noto Sans Devanagari", "DejaVu Sans"}) {
    auto [it, fresh] = opened.try_emplace(family);
    if (fresh) {
      int index = 0;
      std::string path = FindSystemFont(family, &index);
      if (path.empty())
        Log::Warning("font: system font \"{}\" not found; its scripts may show gaps", family);
      else
        it->second = OpenBundled(family, path, index);
    }
    chain->Add(it->second);
  }
  chains[slot] = std::move(chain);
  return *chains[slot];
}

const FontChain& DefaultFontChain() { return DefaultFontChain(CjkFace::Japanese); }

}  // namespace engine
