/*
 * Turns export text into records in stages: ReadText loads the file, SplitLines and SplitFields
 * cut it into views, CleanField copies each data cell, and ReadRecords pairs the cells with the
 * column names. The two reading forms differ only in the store step, which either types the cell
 * through ParseValue or keeps its text. The views point into the caller's text, which must stay
 * alive until the records, which own their strings, are built.
 */
#include "tables/csv_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/number_text.h"

namespace zumbly {

namespace {

std::string_view TrimSpaces(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool CSVReader::ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Log::Error("CSVReader: cannot read '{}'", path);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  if (out.size() >= 3 && out.compare(0, 3, "\xEF\xBB\xBF") == 0) out.erase(0, 3);
  return true;
}

namespace {

// Walks header and data lines once for both reading forms; `store` gets (column, cleaned field).
template <typename Record, typename Store>
std::vector<Record> ReadRecords(std::string_view text, Store store) {
  std::vector<Record> records;
  std::vector<std::string_view> lines = CSVReader::SplitLines(text);
  if (lines.size() < 2) return records;

  // SplitLines takes no notice of quotes, so a quoted field with a line break in it is torn in
  // two, with one quote of the pair on each line. In a;"b;c the only cut falls after b, and the
  // fields are a;"b and c.
  auto warnUnbalanced = [](std::string_view line, size_t number) {
    if (std::count(line.begin(), line.end(), '"') % 2 != 0)
      engine::Log::Warning("CSVReader: line {} has an unbalanced double quote; its fields may run together", number);
  };

  warnUnbalanced(lines[0], 1);
  std::vector<std::string> columns;
  for (std::string_view f : CSVReader::SplitFields(lines[0])) columns.emplace_back(f);
  std::set<std::string> seen;
  for (size_t j = 0; j < columns.size(); ++j) {
    if (columns[j].empty())
      engine::Log::Warning("CSVReader: the header names no column {}; its cells are stored under an empty name", j + 1);
    else if (!seen.insert(columns[j]).second)
      engine::Log::Warning("CSVReader: the header names column \"{}\" twice; the later cell wins", columns[j]);
  }

  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string_view> fields = CSVReader::SplitFields(lines[i]);
    // The test is on the raw field: blank lines, such as the one after a closing line break, and
    // lines with nothing before the first semicolon are skipped, while a first cell written as ""
    // is kept.
    if (fields.empty() || fields[0].empty()) continue;
    warnUnbalanced(lines[i], i + 1);
    if (fields.size() > columns.size())
      engine::Log::Warning("CSVReader: line {} has {} fields but the header names {}; the extra ones are ignored", i + 1,
                           fields.size(), columns.size());
    Record record;
    // A line shorter than the header leaves its last columns out of the record; they are not
    // stored as empty cells.
    size_t n = std::min(fields.size(), columns.size());
    for (size_t j = 0; j < n; ++j) store(record, columns[j], CSVReader::CleanField(fields[j]));
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

std::vector<std::string_view> CSVReader::SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    bool pair = i + 1 < text.size() && ((c == '\r' && text[i + 1] == '\n') || (c == '\n' && text[i + 1] == '\r'));
    i += pair ? 2 : 1;
    start = i;
  }
  // Text ending in a line break gives a last empty line, and empty text gives one empty line, so
  // the result always has an element.
  lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string_view> CSVReader::SplitFields(std::string_view line) {
  // A semicolon separates when the rest of the line holds an even number of quotes, i.e. it is
  // outside any quoted stretch. Counting from the end makes that one pass.
  std::vector<size_t> cuts;
  size_t quotesAfter = 0;
  // In a;"b;c";d the last semicolon has no quotes after it and the first has two, so both cut; the
  // middle one has one and stays in its field.
  for (size_t i = line.size(); i-- > 0;) {
    if (line[i] == '"') ++quotesAfter;
    else if (line[i] == ';' && quotesAfter % 2 == 0) cuts.push_back(i);
  }
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
    fields.push_back(line.substr(start, *it - start));
    start = *it + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

std::string CSVReader::CleanField(std::string_view field) {
  while (!field.empty() && field.front() == '"') field.remove_prefix(1);
  while (!field.empty() && field.back() == '"') field.remove_suffix(1);
  std::string out;
  out.reserve(field.size());
  for (char c : field)
    if (c != '\\') out += c;
  return out;
}

CSVValue CSVReader::ParseValue(const std::string& cleaned) {
  std::string_view s = TrimSpaces(cleaned);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // A cell without a digit, such as nan or a lone minus, stays text and never reaches ParseFloat.
  // Text comes back as cleaned, with the spaces that were trimmed only for the number test.
  if (s.empty() || std::none_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return cleaned;
  const char* end = s.data() + s.size();
  int32_t i = 0;
  auto ri = std::from_chars(s.data(), end, i);
  // The whole cell must be used up: 007 gives 7, while 12.5 stops at the point and 2147483648
  // overflows, so both go on to ParseFloat.
  if (ri.ec == std::errc() && ri.ptr == end) return i;
  float f = 0;
  if (engine::ParseFloat(s, &f)) return f;
  return cleaned;
}

std::vector<CSVRecord> CSVReader::ReadFromString(std::string_view text) {
  return ReadRecords<CSVRecord>(text, [](CSVRecord& r, const std::string& column, std::string cell) {
    r[column] = ParseValue(cell);
  });
}

std::vector<CSVTextRecord> CSVReader::ReadTextFromString(std::string_view text) {
  return ReadRecords<CSVTextRecord>(text, [](CSVTextRecord& r, const std::string& column, std::string cell) {
    r[column] = std::move(cell);
  });
}

std::vector<CSVRecord> CSVReader::ReadFromFile(const std::string& path) {
  std::string text;
  return ReadText(path, text) ? ReadFromString(text) : std::vector<CSVRecord>{};
}

std::vector<CSVTextRecord> CSVReader::ReadTextFromFile(const std::string& path) {
  std::string text;
  return ReadText(path, text) ? ReadTextFromString(text) : std::vector<CSVTextRecord>{};
}

std::string CSVValueText(const CSVValue& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  // fmt writes the shortest digits that read back as the same float, so 0.1 shows as 0.1.
  if (const auto* f = std::get_if<float>(&v)) return fmt::format("{}", *f);
  return std::get<std::string>(v);
}

}  // namespace zumbly
