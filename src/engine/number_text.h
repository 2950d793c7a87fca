// Numbers read from text the same way on every platform: the whole text must be the number, in
// the C locale, without leading blanks or '+'.
#pragma once

#include <string_view>

namespace engine {

// A float written in fixed or scientific form ("1.5", "-2e3", "inf"); false when `text` is not
// exactly one such number or it does not fit a float.
bool ParseFloat(std::string_view text, float* out);

}  // namespace engine
