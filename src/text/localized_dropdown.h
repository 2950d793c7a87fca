// A drop-down whose options are the cells of one table row, one per language in Language order,
// so option index i is Language i (the settings' language list).
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui.h"
#include "tables/google_sheet_table.h"
#include "text/language.h"

namespace zumbly {

class LocalizedDropdown : public engine::Component {
 public:
  engine::Dropdown* dropdown = nullptr;  // found on the same object when left empty
  const GoogleSheetTable* table = nullptr;
  std::string id;  // row key

  void SetOptions();
  // The cell of row `id` in the column of `language`; "" (with a warning) when there is none.
  static std::string Parse(const GoogleSheetTable* table, Language language, const std::string& id);

  void Awake() override;
  void Start() override { SetOptions(); }
};

}  // namespace zumbly
