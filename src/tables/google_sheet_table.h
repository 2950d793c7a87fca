// Sheet tables: the filled form of a spreadsheet export. A table keeps its rows by id; a row maps
// column names to cell text. The game only reads filled tables; filling happens when the table is
// prepared (from a CSV export, see FillFromRecords).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/serializable_dictionary.h"
#include "tables/csv_reader.h"

namespace zumbly {

class GoogleSheetTable;

class GoogleSheetRow {
 public:
  GoogleSheetRow(GoogleSheetTable* table, std::string id) : table(table), id(std::move(id)) {}

  GoogleSheetTable* Table() const { return table; }
  const std::string& ID() const { return id; }
  SerializableDictionary<std::string, std::string>& Data() { return data; }
  const SerializableDictionary<std::string, std::string>& Data() const { return data; }

  GoogleSheetTable* table;
  std::string id;
  SerializableDictionary<std::string, std::string> data;
};

class GoogleSheetTable {
 public:
  std::string exportPath;  // resource folder of the export, e.g. "Host/Data/Localization"
  std::string spreadSheetId;
  std::string sheetId;
  // Row id to row; the rows themselves are owned by the table.
  SerializableDictionary<std::string, GoogleSheetRow*> rows;

  GoogleSheetTable() = default;
  GoogleSheetTable(const GoogleSheetTable&) = delete;
  GoogleSheetTable& operator=(const GoogleSheetTable&) = delete;

  const SerializableDictionary<std::string, GoogleSheetRow*>& Rows() const { return rows; }
  // The row with that id, or nullptr.
  const GoogleSheetRow* Row(const std::string& id) const;

  // Makes (or refills) the row `id`; the returned row is owned by the table.
  GoogleSheetRow* AddRow(const std::string& id);

  // Fills the table from export records: the column "id" names the row, every other column
  // becomes a cell. Records without an id are skipped with a warning. The table ends in its
  // stored state (pairs and dictionaries agree), as an asset fresh from disk would be.
  void FillFromRecords(const std::vector<CSVTextRecord>& records);
  void FillFromRecords(const std::vector<CSVRecord>& records);
  // Brings every stored list in line with the run-time dictionaries.
  void Store();

  void Clear();

 private:
  std::vector<std::unique_ptr<GoogleSheetRow>> owned_;
};

struct GoogleSheetCollection {
  std::vector<GoogleSheetTable*> tables;
};

// The characters one language's column uses: what a font atlas for that language must hold.
class CharacterRange {
 public:
  std::string language;
  std::set<char32_t> characters;

  void AddRange(const std::u32string& collection) { characters.insert(collection.begin(), collection.end()); }
  void AddRange(std::string_view utf8);

  // Every character of the cells of `column` in the table.
  static CharacterRange GetCharacterRange(const GoogleSheetTable& table, const std::string& column);
};

}  // namespace zumbly
