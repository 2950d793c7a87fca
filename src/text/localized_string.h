// A text label whose content is a template: keys between braces are looked up in the
// localization table (in the current language) or in the label's own local variables. The label
// re-renders whenever the language or one of its local variables changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/variable.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "tables/google_sheet_table.h"
#include "text/language.h"

namespace zumbly {

struct LocalVariable {
  std::string ID;                    // the key that names it in a template
  VariableBase* Variable = nullptr;  // shown by its text form
};

class LocalizedString : public engine::Component {
 public:
  engine::Text* textComponent = nullptr;  // found on the same object when left empty
  const GoogleSheetTable* table = nullptr;
  std::vector<LocalVariable> localVarialbes;
  std::string text;  // the template

  // Replaces the template only; the label changes at the next re-render.
  void SetText(std::string txt) { text = std::move(txt); }
  // Renders the template and writes it to the label.
  void UpdateString();
  // Renders with this label's table and local variables.
  std::string Parse(std::string_view templ) const;
  // Renders with the given table only (alert texts, share texts, shop messages).
  static std::string Parse(const GoogleSheetTable* table, std::string_view templ);
  // The same in a given language rather than the current one.
  static std::string Parse(const GoogleSheetTable* table, std::string_view templ, Language language,
                           const std::vector<LocalVariable>* locals = nullptr);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLanguageChanged();
  engine::Subscriptions subscriptions_;
};

}  // namespace zumbly
