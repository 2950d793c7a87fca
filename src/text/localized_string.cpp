#include "text/localized_string.h"

#include "engine/log.h"
#include "text/localization.h"

namespace zumbly {

namespace {

// Appends what `key` stands for; false when nothing does.
bool Resolve(const GoogleSheetTable* table, const std::string& key, Language language,
             const std::vector<LocalVariable>* locals, std::string& out) {
  if (table) {
    if (const GoogleSheetRow* row = table->Row(key)) {
      if (const std::string* cell = row->data.Find(std::string(LanguageName(language)))) {
        out += *cell;
      } else {
        // A row without the column is a gap in the table's data, reported like a missing key.
        engine::Log::Warning("GoogleSheetRow[{}] has no {} cell.", key, LanguageName(language));
      }
      return true;
    }
  }
  if (locals) {
    for (const LocalVariable& local : *locals) {
      if (local.ID.empty() || local.ID != key) continue;
      if (local.Variable) out += local.Variable->ToText();
      else engine::Log::Warning("LocalVariable[{}] has no variable.", key);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string LocalizedString::Parse(const GoogleSheetTable* table, std::string_view templ, Language language,
                                   const std::vector<LocalVariable>* locals) {
  // Byte-wise is safe for UTF-8: no byte of a multi-byte character equals a brace.
  std::string out, key;
  bool inKey = false;
  for (char c : templ) {
    if (c == '{') {
      inKey = true;  // a second "{" inside a key is dropped and the key goes on
    } else if (!inKey) {
      out += c;
    } else if (c != '}') {
      key += c;
    } else {
      if (!Resolve(table, key, language, locals, out))
        engine::Log::Warning("{}", "GoogleSheetRow[" + key + "] does not exist.");
      key.clear();
      inKey = false;
    }
  }
  return out;  // a key still open at the end is dropped
}

std::string LocalizedString::Parse(const GoogleSheetTable* table, std::string_view templ) {
  return Parse(table, templ, Localization::Current(), nullptr);
}

std::string LocalizedString::Parse(std::string_view templ) const {
  return Parse(table, templ, Localization::Current(), &localVarialbes);
}

void LocalizedString::UpdateString() {
  if (!textComponent) return;
  textComponent->SetText(Parse(text));
}

void LocalizedString::Awake() {
  if (!textComponent) textComponent = GetComponent<engine::Text>();
  if (!textComponent) engine::Log::Warning("LocalizedString on '{}' has no text label to write to", gameObject()->name());
}

void LocalizedString::OnEnable() {
  UpdateString();
  Localization* localization = Localization::Instance();
  if (localization && localization->CurrentLanguage()) {
    subscriptions_ += localization->CurrentLanguage()->OnValueChanged().Subscribe<&LocalizedString::OnLanguageChanged>(this);
  } else {
    engine::Log::Warning("LocalizedString on '{}': no Localization yet, so it will not follow language changes",
                         gameObject()->name());
  }
  for (const LocalVariable& local : localVarialbes) {
    if (!local.Variable) continue;
    subscriptions_ += local.Variable->OnBoxedValueChanged().Subscribe<&LocalizedString::UpdateString>(this);
  }
}

// The handles remove exactly what OnEnable added, even if the lists changed in between.
void LocalizedString::OnDisable() { subscriptions_.Clear(); }

void LocalizedString::OnLanguageChanged() { UpdateString(); }

}  // namespace zumbly
