#include "engine/utf8.h"

namespace engine {

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  DecodeUtf8(s, out);
  return out;
}

void DecodeUtf8(std::string_view s, std::u32string& out) {
  out.clear();
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += b;
      ++i;
      continue;
    }
    // The well-formed sequences by their first byte: how many bytes follow, and the range the
    // second byte must lie in (the later ones are always 80..BF). The narrower second-byte
    // ranges are what rule out overlong forms, surrogates and values past U+10FFFF.
    int extra = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF) extra = 1, c = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      else if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      else if (b == 0xF4) hi = 0x8F;
    } else {
      // 80..BF (a stray continuation), C0, C1 and F5..FF never start a sequence.
      out += kReplacementCharacter;
      ++i;
      continue;
    }
    size_t j = i + 1;
    int taken = 0;
    for (; taken < extra && j < s.size(); ++taken, ++j) {
      const auto cb = static_cast<unsigned char>(s[j]);
      if (cb < lo || cb > hi) break;
      c = (c << 6) | (cb & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    if (taken == extra) out += c;
    else out += kReplacementCharacter;  // the maximal subpart: the bytes taken so far, not the one that broke it
    i = j;
  }
}

}  // namespace engine
