#include "ui/popup_settings_name.h"

#include <hb.h>

#include "engine/utf8.h"

namespace zumbly {

namespace {

enum class Kind { Letter, Mark, Digit, Space, Allowed, Other };

// The Unicode general category, from HarfBuzz's tables (the ones it shapes our labels with).
Kind KindOf(char32_t c) {
  if (c == U'_' || c == U'-' || c == U'.') return Kind::Allowed;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
      return Kind::Letter;
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return Kind::Mark;
    case HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER:
      return Kind::Digit;
    case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR:
      return Kind::Space;
    default:
      return Kind::Other;
  }
}

}  // namespace

NameProblem CheckPlayerName(std::string_view typed, std::string* cleaned) {
  std::u32string name;
  bool bad = false;
  Kind last = Kind::Space;  // what the kept character before this one was
  for (char32_t c : engine::DecodeUtf8(typed)) {
    const Kind k = c == engine::kReplacementCharacter ? Kind::Other : KindOf(c);
    if (k == Kind::Space) {
      if (!name.empty() && name.back() != U' ') name += U' ';
      last = Kind::Space;
      continue;
    }
    // A mark belongs to the letter before it (a Devanagari vowel sign, an accent); alone it is
    // drawn on a dotted circle, which is no part of a name.
    if (k == Kind::Other || (k == Kind::Mark && last != Kind::Letter && last != Kind::Mark)) bad = true;
    name += c;
    last = k;
  }
  if (!name.empty() && name.back() == U' ') name.pop_back();
  if (cleaned) *cleaned = engine::EncodeUtf8(name);
  if (bad) return NameProblem::BadCharacter;
  if (name.empty()) return NameProblem::Empty;
  if (name.size() > kMaxPlayerNameChars) return NameProblem::TooLong;
  return NameProblem::None;
}

}  // namespace zumbly
