/*
 * Fills a drop-down from one table row when the component starts. SetOptions counts the row's
 * cells and asks Parse for each by language name, replacing the earlier options.
 */
#include "text/localized_dropdown.h"

#include <vector>

#include "engine/log.h"

namespace zumbly {

void LocalizedDropdown::Awake() {
  if (!dropdown) dropdown = GetComponent<engine::Dropdown>();
  if (!dropdown) engine::Log::Warning("LocalizedDropdown on '{}' has no drop-down to fill", gameObject()->name());
}

std::string LocalizedDropdown::Parse(const GoogleSheetTable* table, Language language, const std::string& id) {
  const GoogleSheetRow* row = table ? table->Row(id) : nullptr;
  if (!row) {
    // The id is passed as an argument, not as the format string, so braces in it are printed as
    // they are.
    engine::Log::Warning("{}", "GoogleSheetRow[" + id + "] does not exist.");
    return {};
  }
  const std::string* cell = row->data.Find(std::string(LanguageName(language)));
  if (!cell) {
    engine::Log::Warning("GoogleSheetRow[{}] has no {} cell.", id, LanguageName(language));
    return {};
  }
  return *cell;
}

void LocalizedDropdown::SetOptions() {
  if (!dropdown) return;
  dropdown->ClearOptions();
  const GoogleSheetRow* row = table ? table->Row(id) : nullptr;
  if (!row) engine::Log::Warning("{}", "GoogleSheetRow[" + id + "] does not exist.");
  // One option per stored cell; option i is the cell of Language i.
  int count = row ? row->data.Count() : 0;
  std::vector<std::string> options;
  // A missing cell still adds an empty option; skipping it would shift later options, and index i
  // would no longer be Language i.
  for (int i = 0; i < count; ++i) options.push_back(Parse(table, static_cast<Language>(i), id));
  dropdown->AddOptions(options);
  dropdown->RefreshShownValue();
}

}  // namespace zumbly
