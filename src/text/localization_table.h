// The localization table, filled at start-up from assets/localization.csv: header
// "id;English;Japanese;..." (one column per Language member name), one row per key.
#pragma once

#include <string>
#include <string_view>

#include "tables/google_sheet_table.h"

namespace zumbly {

inline constexpr std::string_view kLocalizationExportPath = "Host/Data/Localization";

// The asset folder: $ZUMBLY_ASSETS when set, else the build's asset folder.
std::string AssetDirectory();
std::string LocalizationTablePath();  // <asset folder>/localization.csv

// Fills `table` (cleared first) from the CSV file / text. A missing "id" column or language
// column is logged; what can be read is loaded. False when no row could be loaded.
bool LoadLocalizationTable(GoogleSheetTable& table, const std::string& path = LocalizationTablePath());
bool LoadLocalizationTableFromString(GoogleSheetTable& table, std::string_view csv);

}  // namespace zumbly
