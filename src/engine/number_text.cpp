/*
 * Parses a float from the whole of a text and writes the result only on success, through
 * from_chars or, in the browser build, strtof with extra checks.
 */
#include "engine/number_text.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

namespace engine {

bool ParseFloat(std::string_view text, float* out) {
  if (text.empty()) return false;
#if defined(__EMSCRIPTEN__)
  // The browser's C++ library has no float from_chars: strtof with from_chars' rules around it.
  const char first = text.front();
  // strtof skips leading blanks and takes '+', both of which from_chars refuses.
  if (first == '+' || first == ' ' || first == '\t' || first == '\n' || first == '\r' || first == '\f' || first == '\v')
    return false;
  const std::string s(text);
  const size_t digits = (s[0] == '-') ? 1 : 0;
  // strtof would read "0x10" as 16, while from_chars in general form stops after the 0.
  if (s.size() > digits + 1 && s[digits] == '0' && (s[digits + 1] == 'x' || s[digits + 1] == 'X')) return false;
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE) return false;
  *out = v;
  return true;
#else
  const char* end = text.data() + text.size();
  float v = 0;
  auto r = std::from_chars(text.data(), end, v, std::chars_format::general);
  // A number followed by anything else, such as "1.5x", stops short of the end and is refused.
  if (r.ec != std::errc() || r.ptr != end) return false;
  *out = v;
  return true;
#endif
}

}  // namespace engine
