// The UTF-8 decoder on any bytes: every code point it gives is a scalar value, valid text
// comes back byte for byte, and decoding what it encodes changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/utf8.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = zumbly::fuzz::Text(data, size);
  std::u32string points = engine::DecodeUtf8(bytes);
  FUZZ_CHECK(points.size() <= bytes.size());
  bool replaced = false;
  for (char32_t c : points) {
    FUZZ_CHECK(c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF));
    replaced = replaced || c == engine::kReplacementCharacter;
  }
  std::string again = engine::EncodeUtf8(points);
  FUZZ_CHECK(engine::DecodeUtf8(again) == points);
  // Text without replacements was well formed, and well-formed text is its own encoding.
  if (!replaced) FUZZ_CHECK(again == bytes);
  return 0;
}
