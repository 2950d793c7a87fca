// UTF-8 text to code points and back, for labels, font atlases and the text tables.
//
// Decoding follows the Unicode standard's rule for ill-formed input ("maximal subpart"): the
// longest start of a well-formed sequence, or a single byte that cannot start one, becomes one
// U+FFFD, and decoding goes on at the next byte. Overlong forms (C0 80 for NUL among them),
// surrogates (ED A0..BF) and anything past U+10FFFF are ill-formed, so no text can smuggle a
// character past a check by spelling it another way.
#pragma once

#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

std::u32string DecodeUtf8(std::string_view utf8);
void DecodeUtf8(std::string_view utf8, std::u32string& out);  // into `out`, replacing what it held
// Surrogates and values past U+10FFFF are written as U+FFFD.
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace engine
