// What the settings' name row takes as a player name: 1 to 24 characters of letters (any
// script, with their combining marks), digits, spaces and "_-.", with no control characters.
// Spaces at either end go, a run of spaces inside becomes one, and any other kind of blank (the
// ideographic space a Japanese keyboard types) counts as a space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zumbly {

enum class NameProblem {
  None,
  Empty,          // nothing left once the spaces go
  TooLong,        // more than kMaxPlayerNameChars characters
  BadCharacter,   // a control character, a sign, an emoji, bytes that are not UTF-8
};

inline constexpr size_t kMaxPlayerNameChars = 24;

// The problem with `typed`, if any; `cleaned` (may be null) receives the name as it is kept.
NameProblem CheckPlayerName(std::string_view typed, std::string* cleaned = nullptr);

}  // namespace zumbly
