// Reads the semicolon-separated exports of our spreadsheets. The first line names the columns;
// every later line is one record. A semicolon inside double quotes belongs to its field.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zumbly {

// A cell: a 32-bit integer when it reads as one, else a 32-bit float when it reads as one, else text.
using CSVValue = std::variant<int32_t, float, std::string>;
using CSVRecord = std::map<std::string, CSVValue>;
// The same cells kept as the text they were written with (what a text table wants: "007" stays "007").
using CSVTextRecord = std::map<std::string, std::string>;

class CSVReader {
 public:
  // Reads the whole file (a UTF-8 byte-order mark is dropped). An unreadable file logs an
  // error and gives no records.
  static std::vector<CSVRecord> ReadFromFile(const std::string& path);
  static std::vector<CSVRecord> ReadFromString(std::string_view text);

  static std::vector<CSVTextRecord> ReadTextFromFile(const std::string& path);
  static std::vector<CSVTextRecord> ReadTextFromString(std::string_view text);

  // The whole file as text, without a UTF-8 byte-order mark; false (and an error) when unreadable.
  static bool ReadText(const std::string& path, std::string& out);

  // The building blocks, exposed for the table tools and the tests.
  // Line breaks are CR LF, LF CR, LF or CR.
  static std::vector<std::string_view> SplitLines(std::string_view text);
  // Splits at every semicolon followed by an even number of double quotes up to the line's end.
  static std::vector<std::string_view> SplitFields(std::string_view line);
  // Leading and trailing double quotes removed, every backslash removed.
  static std::string CleanField(std::string_view field);
  static CSVValue ParseValue(const std::string& cleaned);
};

// The text form of a cell, as a label would show it.
std::string CSVValueText(const CSVValue& v);

}  // namespace zumbly
