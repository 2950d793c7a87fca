// The current display language and its change notice, kept across scene loads. Labels
// (LocalizedString) and drop-downs (LocalizedDropdown) read the language through it.
#pragma once

#include <string_view>

#include "engine/callback.h"
#include "engine/object.h"
#include "text/language.h"

namespace zumbly {

class Localization : public engine::Component {
 public:
  // Content set-up: the language variable the settings load and save (under "Language").
  VariableLanguage* currentLanguage = nullptr;

  static Localization* Instance() { return instance; }
  VariableLanguage* CurrentLanguage() const { return currentLanguage; }
  engine::Event<Language>& OnLanguageChanged() { return onLanguageChanged; }

  void SetLanguage(Language language);
  static Language GetCultureLanguage(std::string_view culture) { return zumbly::GetCultureLanguage(culture); }
  // The language text is shown in now: the variable's value, English before any set-up.
  static Language Current();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void HandleLanguageChanged(Language language);

  static inline Localization* instance = nullptr;
  engine::Event<Language> onLanguageChanged;
  engine::Subscription languageChanged_;
};

}  // namespace zumbly
