/*
 * Finds the localization CSV and loads it into a table. The file loader reads the text and passes
 * it to the string loader, which checks the header for problems worth logging, then fills the
 * table. Header gaps never stop the load; only an unreadable file or an empty result returns
 * false.
 */
#include "text/localization_table.h"

#include <algorithm>
#include <cstdlib>

#include "engine/log.h"
#include "tables/csv_reader.h"
#include "text/language.h"

namespace zumbly {

std::string AssetDirectory() {
  const char* env = std::getenv("ZUMBLY_ASSETS");
  return env && *env ? env : ZUMBLY_ASSET_DIR;
}

std::string LocalizationTablePath() { return AssetDirectory() + "/localization.csv"; }

bool LoadLocalizationTableFromString(GoogleSheetTable& table, std::string_view csv) {
  table.Clear();
  table.exportPath = kLocalizationExportPath;
  // A UTF-8 byte order mark would otherwise become part of the first column's name, and "id" would
  // not be found there.
  if (csv.size() >= 3 && csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);

  // These views point into the CSV text, which must outlive them.
  std::vector<std::string_view> header = CSVReader::SplitFields(CSVReader::SplitLines(csv).front());
  auto has = [&](std::string_view column) { return std::find(header.begin(), header.end(), column) != header.end(); };
  if (!has("id")) engine::Log::Error("localization table: the header has no \"id\" column; no row can be named");
  for (int i = 0; i < kLanguageCount; ++i) {
    std::string_view name = LanguageName(static_cast<Language>(i));
    if (!has(name)) engine::Log::Warning("localization table: no {} column; {} text will show gaps", name, name);
  }

  table.FillFromRecords(CSVReader::ReadTextFromString(csv));
  if (table.rows.Count() == 0) {
    engine::Log::Error("localization table: no rows loaded; every label will be empty");
    return false;
  }
  return true;
}

bool LoadLocalizationTable(GoogleSheetTable& table, const std::string& path) {
  std::string text;
  if (!CSVReader::ReadText(path, text)) {
    // Cleared here too, so a failed reload leaves no rows from an earlier load.
    table.Clear();
    engine::Log::Error("localization table: '{}' is unreadable; every label will be empty", path);
    return false;
  }
  return LoadLocalizationTableFromString(table, text);
}

}  // namespace zumbly
