/*
 * Maps languages to their names and locale strings to languages. DeviceCulture returns the raw
 * environment text, and GetCultureLanguage accepts that form directly, encoding suffix included.
 */
#include "text/language.h"

#include <cctype>
#include <cstdlib>

namespace zumbly {

namespace {
// Indexed by the enum's value, so the order must match Language. The names are also used to find
// table columns, so a changed spelling no longer matches its column.
constexpr std::array<std::string_view, kLanguageCount> kNames = {
    "English", "Japanese", "ChineseSimplified", "ChineseTraditional", "Korean", "German",
    "Spanish", "French", "Italian", "Portuguese", "Russian", "Arabic", "Hindi", "Turkish",
    "Indonesian", "Hebrew", "Dutch", "Polish"};

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

std::string_view LanguageName(Language l) {
  int i = static_cast<int>(l);
  return (i >= 0 && i < kLanguageCount) ? kNames[static_cast<size_t>(i)] : std::string_view{};
}

Language GetCultureLanguage(std::string_view culture) {
  // Drop an encoding or modifier ("zh_TW.UTF-8", "de_DE@euro"); accept '_' for '-'.
  std::string name(culture.substr(0, culture.find_first_of(".@")));
  for (char& c : name)
    if (c == '_') c = '-';
  // Without a '-', find gives npos and the whole name is taken, so "de" works like "de-DE".
  std::string two = Lower(name.substr(0, name.find('-')));
  if (two == "en") return Language::English;
  if (two == "ja") return Language::Japanese;
  if (two == "ko") return Language::Korean;
  if (two == "de") return Language::German;
  if (two == "es") return Language::Spanish;
  if (two == "fr") return Language::French;
  if (two == "it") return Language::Italian;
  if (two == "pt") return Language::Portuguese;
  if (two == "ru") return Language::Russian;
  if (two == "ar") return Language::Arabic;
  if (two == "hi") return Language::Hindi;
  if (two == "zh") {
    std::string full = Lower(name);
    // Only these four full names mean Traditional; "zh-Hant-TW" and the like fall to Simplified.
    if (full == "zh-hant" || full == "zh-hk" || full == "zh-mo" || full == "zh-tw") return Language::ChineseTraditional;
    return Language::ChineseSimplified;
  }
  return Language::English;
}

std::string DeviceCulture() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // An empty, "C" or "POSIX" value counts as unset and the next variable is tried: LC_ALL=C with
    // LANG=de_DE.UTF-8 and no LC_MESSAGES returns "de_DE.UTF-8".
    if (v && *v && std::string_view(v) != "C" && std::string_view(v) != "POSIX") return v;
  }
  return "en-US";
}

}  // namespace zumbly
