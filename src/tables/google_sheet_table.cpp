/*
 * Builds tables from CSV records and gathers the characters their cells use. Each row made here is
 * owned by owned_ and reached through rows, which holds plain pointers; AddRow adds to both and
 * Clear empties both. FillFromRecords writes its cells through AddRow and ends with Store.
 */
#include "tables/google_sheet_table.h"

#include "engine/utf8.h"
#include "engine/log.h"

namespace zumbly {

const GoogleSheetRow* GoogleSheetTable::Row(const std::string& id) const {
  GoogleSheetRow* const* row = rows.Find(id);
  return row ? *row : nullptr;
}

GoogleSheetRow* GoogleSheetTable::AddRow(const std::string& id) {
  // A known row is emptied and refilled in place, so pointers to it stay valid, and the cells of a
  // repeated id are not merged with the earlier ones.
  if (GoogleSheetRow* const* existing = rows.Find(id)) {
    (*existing)->data.Clear();
    return *existing;
  }
  owned_.push_back(std::make_unique<GoogleSheetRow>(this, id));
  rows.Add(id, owned_.back().get());
  return owned_.back().get();
}

void GoogleSheetTable::FillFromRecords(const std::vector<CSVTextRecord>& records) {
  for (const CSVTextRecord& record : records) {
    auto id = record.find("id");
    if (id == record.end() || id->second.empty()) {
      engine::Log::Warning("GoogleSheetTable '{}': a record has no \"id\" cell and is skipped", exportPath);
      continue;
    }
    if (rows.ContainsKey(id->second))
      engine::Log::Warning("GoogleSheetTable '{}': row \"{}\" appears twice; the later one wins", exportPath, id->second);
    GoogleSheetRow* row = AddRow(id->second);
    for (const auto& [column, cell] : record)
      if (column != "id") row->data.Add(column, cell);
  }
  Store();
}

// Cells that were typed have lost their first spelling: 007 read as a number arrives here as 7.
void GoogleSheetTable::FillFromRecords(const std::vector<CSVRecord>& records) {
  std::vector<CSVTextRecord> text;
  text.reserve(records.size());
  for (const CSVRecord& r : records) {
    CSVTextRecord t;
    for (const auto& [column, value] : r) t[column] = CSVValueText(value);
    text.push_back(std::move(t));
  }
  FillFromRecords(text);
}

void GoogleSheetTable::Store() {
  for (const auto& [id, row] : rows) row->data.OnBeforeSerialize();
  rows.OnBeforeSerialize();
}

void GoogleSheetTable::Clear() {
  // The dictionary goes first, as it points at rows that owned_ holds. Row pointers handed out
  // earlier are dead after this.
  rows.Clear();
  owned_.clear();
}

void CharacterRange::AddRange(std::string_view utf8) {
  std::u32string chars = engine::DecodeUtf8(utf8);
  characters.insert(chars.begin(), chars.end());
}

CharacterRange CharacterRange::GetCharacterRange(const GoogleSheetTable& table, const std::string& column) {
  CharacterRange range;
  range.language = column;
  // A row without the column adds nothing.
  for (const auto& [id, row] : table.Rows())
    if (const std::string* cell = row->data.Find(column)) range.AddRange(*cell);
  return range;
}

}  // namespace zumbly
