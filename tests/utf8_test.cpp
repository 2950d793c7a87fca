// The UTF-8 codec against the Unicode standard's rules for ill-formed text.
#include "engine/utf8.h"

#include <gtest/gtest.h>

namespace {

using engine::DecodeUtf8;
using engine::EncodeUtf8;

constexpr char32_t R = engine::kReplacementCharacter;

TEST(Utf8, WellFormedTextDecodesAtEveryLengthAndBoundary) {
  // The values sit on both sides of each change in length: 0x7F takes one byte and 0x80 two, 0x7FF
  // two and 0x800 three, 0xFFFF three and 0x10000 four. 0xD7FF and 0xE000 flank the surrogates.
  const std::u32string points = {U'\0', U'A', 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF,
                                 U'日', U'ש', U'😀'};
  std::string utf8 = EncodeUtf8(points);
  EXPECT_EQ(DecodeUtf8(utf8), points);
  EXPECT_EQ(EncodeUtf8(DecodeUtf8(utf8)), utf8);
  // Fixed bytes catch an error that encoder and decoder share, which a round trip would hide.
  EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC"), U"€");
}

// A prefix that could still start a valid sequence yields one replacement: F0 9F 98 gives one, but
// E0 cannot precede 80, so E0 80 AF gives three.
TEST(Utf8, EachIllFormedSequenceBecomesOneReplacementPerMaximalSubpart) {
  struct Case {
    const char* name;
    // Hex escapes swallow following hex digits, so a literal must be split before a letter like A.
    std::string bytes;
    std::u32string expected;
  } cases[] = {
      {"encoded NUL", "a\xC0\x80z", {U'a', R, R, U'z'}},
      {"overlong slash", "\xC1\xBF", {R, R}},
      {"three-byte overlong", "\xE0\x80\xAF", {R, R, R}},
      {"four-byte overlong", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
      {"high surrogate", "\xED\xA0\x80", {R, R, R}},
      {"low surrogate", "\xED\xBF\xBF", {R, R, R}},
      {"surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"never a lead byte", "\xF5\x80\xFF", {R, R, R}},
      {"stray continuation", "\x80x\xBF", {R, U'x', R}},
      {"truncated at the end", "ok\xE6\x97", {U'o', U'k', R}},
      {"truncated four-byte", "\xF0\x9F\x98", {R}},
      {"cut by a new lead", "\xE6\x97\xE6\x97\xA5", {R, U'日'}},
      {"cut by ASCII", "\xF0\x9F" "A", {R, U'A'}},
      // The standard's own example: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
      {"the standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.name;
}

TEST(Utf8, EncodingWritesNoIllFormedText) {
  // Both surrogate ends and the first value past 0x10FFFF each become EF BF BD; x shows encoding
  // continues.
  EXPECT_EQ(EncodeUtf8(std::u32string{0xD800, 0xDFFF, 0x110000, U'x'}), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx");
}

}  // namespace
