// The eighteen display languages. Member names double as the localization table's column names.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "data/variable.h"

namespace zumbly {

enum class Language : int32_t {
  English = 0, Japanese, ChineseSimplified, ChineseTraditional, Korean, German, Spanish, French,
  Italian, Portuguese, Russian, Arabic, Hindi, Turkish, Indonesian, Hebrew, Dutch, Polish,
  End  // count marker, not a language
};

constexpr int kLanguageCount = static_cast<int>(Language::End);

std::string_view LanguageName(Language l);  // "English", "ChineseSimplified", ...; "" when out of range
// A culture name such as "zh-TW", "pt_BR.UTF-8" or "de" to a language (English when unmapped).
Language GetCultureLanguage(std::string_view culture);
// The device culture from the locale environment (LC_ALL, LC_MESSAGES, LANG), "en-US" when unset.
std::string DeviceCulture();

using VariableLanguage = Variable<Language>;

}  // namespace zumbly
