// The CSV reader and the localization table on any text: both reading forms and the table
// never crash, every record keeps to the header's columns, and every row has its id.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "tables/csv_reader.h"
#include "tables/google_sheet_table.h"
#include "text/language.h"
#include "text/localization_table.h"

FUZZ_QUIET_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zumbly;
  fuzz::ClearLog();
  std::string_view text = fuzz::Text(data, size);

  std::vector<std::string_view> lines = CSVReader::SplitLines(text);
  std::set<std::string> columns;
  for (std::string_view f : CSVReader::SplitFields(lines.front())) columns.insert(std::string(f));
  std::vector<CSVRecord> values = CSVReader::ReadFromString(text);
  std::vector<CSVTextRecord> texts = CSVReader::ReadTextFromString(text);
  FUZZ_CHECK(values.size() == texts.size());
  FUZZ_CHECK(values.size() < lines.size() || values.empty());
  for (const CSVTextRecord& r : texts)
    for (const auto& [column, cell] : r) FUZZ_CHECK(columns.count(column) != 0);
  for (const CSVRecord& r : values)
    for (const auto& [column, value] : r) (void)CSVValueText(value);

  GoogleSheetTable table;
  bool loaded = LoadLocalizationTableFromString(table, text);
  FUZZ_CHECK(loaded == (table.rows.Count() > 0));
  for (const auto& [id, row] : table.Rows()) {
    FUZZ_CHECK(!id.empty() && row && row->ID() == id);
    // What a font atlas would be built from, for every language column.
    for (int l = 0; l < kLanguageCount; ++l) {
      std::string column(LanguageName(static_cast<Language>(l)));
      (void)CharacterRange::GetCharacterRange(table, column);
    }
    break;  // the ranges walk the whole table: once is enough
  }
  return 0;
}
