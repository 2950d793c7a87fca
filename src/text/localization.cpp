/*
 * Passes changes of the shared language variable on to this component's own event, while enabled
 * and holding the single instance. SetLanguage only writes the variable; listeners hear of it
 * through the subscription made in OnEnable.
 */
#include "text/localization.h"

#include "engine/log.h"

namespace zumbly {

void Localization::Awake() { engine::ClaimSingleInstance(this, instance); }

void Localization::OnEnable() {
  if (instance != this || !currentLanguage) return;
  languageChanged_ = currentLanguage->OnValueChanged().Subscribe<&Localization::HandleLanguageChanged>(this);
}

void Localization::OnDisable() { languageChanged_.Reset(); }

void Localization::OnDestroy() { engine::ReleaseSingleInstance(this, instance); }

void Localization::SetLanguage(Language language) {
  if (!currentLanguage) {
    engine::Log::Warning("Localization: no language variable is set; {} is not applied", LanguageName(language));
    return;
  }
  currentLanguage->SetValue(language);
}

Language Localization::Current() {
  // Static, so callers need no null check before an instance exists.
  if (instance && instance->currentLanguage) return instance->currentLanguage->Value();
  return Language::English;
}

void Localization::HandleLanguageChanged(Language language) { onLanguageChanged.Invoke(language); }

}  // namespace zumbly
