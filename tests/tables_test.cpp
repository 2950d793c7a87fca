/*
 * Checks the serializable dictionary, the CSV reader and the sheet table filled from the reader's
 * records. The dictionary tests turn on its two forms, the stored pairs and the run-time entries,
 * which OnAfterDeserialize and OnBeforeSerialize bring into step. The CSV tests feed short texts
 * through the reader, and the last test passes such records on to GoogleSheetTable. Warnings are
 * read back from the shared engine log, so the tests that look for one clear the log first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "data/serializable_dictionary.h"
#include "engine/log.h"
#include "tables/csv_reader.h"
#include "tables/google_sheet_table.h"
#include "support/scratch_dir.h"

namespace zumbly {
namespace {

using Dict = SerializableDictionary<std::string, int>;

// Writes the stored pairs directly and then runs the load hook, since the run-time entries are
// built from the pairs only there.
Dict Loaded(std::vector<SerializalePair<std::string, int>> pairs) {
  Dict d;
  d.pairs = std::move(pairs);
  d.OnAfterDeserialize();
  return d;
}

TEST(SerializableDictionary, AddReplacesAndCountFollowsTheStoredForm) {
  Dict d = Loaded({{"a", 1}, {"b", 2}});
  EXPECT_EQ(d.Count(), 2);
  d.Add("a", 10);  // an existing key: replaced, never a failure
  EXPECT_EQ(d["a"], 10);
  d.Add("c", 3);   // a new key reaches the run-time form only
  EXPECT_EQ(d["c"], 3);
  EXPECT_TRUE(d.ContainsKey("c"));
  // Count() reads the stored pairs, so it stays at 2 although "c" can already be looked up;
  // OnBeforeSerialize writes the entries back and makes it 3.
  EXPECT_EQ(d.Count(), 2);
  d.OnBeforeSerialize();
  EXPECT_EQ(d.Count(), 3);
}

TEST(SerializableDictionary, SerializingAndLoadingReproducesTheEntries) {
  Dict d;
  d.Add("x", 1);
  d.Set("y", 2);
  d.Add(SerializalePair<std::string, int>{"z", 3});
  EXPECT_TRUE(d.Remove("y"));
  EXPECT_FALSE(d.Remove("y"));
  d.OnBeforeSerialize();
  Dict copy;
  // Only the stored pairs are handed over, so whatever the copy knows was rebuilt by its own load
  // hook.
  copy.pairs = d.pairs;
  copy.OnAfterDeserialize();
  EXPECT_EQ(copy.Keys(), (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(copy.Values(), (std::vector<int>{1, 3}));
  int v = 0;
  EXPECT_TRUE(copy.TryGetValue("z", v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(copy.TryGetValue("y", v));
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_FALSE(copy.ContainsKey("x"));
}

// Three stored pairs become two run-time entries: the later "dup" overwrites 1 with 2, and the
// load goes on after the warning.
TEST(SerializableDictionary, KeyStoredTwiceWarnsByNameAndKeepsTheLastValue) {
  engine::Log::Clear();
  Dict d = Loaded({{"dup", 1}, {"other", 5}, {"dup", 2}});
  EXPECT_EQ(d["dup"], 2);
  EXPECT_EQ(d.RuntimeCount(), 2u);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "\"dup\" is stored twice"));
}

TEST(SerializableDictionary, MisuseFailsWithTheMatchingError) {
  Dict d = Loaded({{"a", 1}});
  EXPECT_THROW(d["missing"], KeyNotFoundError);
  EXPECT_THROW(d.AddBoxed(std::any(1), std::any(2)), InvalidCastError);        // key of another type
  // The key fits but 2.0 is a double, not an int. The key is wrapped as std::string because
  // std::any("k") would hold a const char* and fail on the key instead.
  EXPECT_THROW(d.AddBoxed(std::any(std::string("k")), std::any(2.0)), InvalidCastError);
  d.AddBoxed(std::any(std::string("k")), std::any(7));
  EXPECT_EQ(d.GetBoxed(std::any(std::string("k"))), 7);
  // Asking for a key of the wrong type answers false, where adding one throws.
  EXPECT_FALSE(d.ContainsBoxed(std::any(3)));
  EXPECT_THROW(d.GetObjectData(), NotImplementedError);
  EXPECT_THROW(d.OnDeserialization(), NotImplementedError);
}

// ------------------------------------------------------------------ CSV

std::string Text(const CSVRecord& r, const std::string& column) {
  auto it = r.find(column);
  // The marker tells a column missing from the record apart from one holding an empty text.
  if (it == r.end()) return "<absent>";
  if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  // A cell parsed as a number comes back marked, so it cannot pass for the same digits kept as
  // text.
  return "<number " + CSVValueText(it->second) + ">";
}

TEST(CSVReader, ReadsTheCasesOfTheExportFormat) {
  struct Case {
    const char* name;
    const char* csv;
    std::vector<std::vector<std::pair<std::string, std::string>>> expected;  // per record: column, text
  };
  const Case cases[] = {
      {"two plain fields", "X;Y\na;b", {{{"X", "a"}, {"Y", "b"}}}},
      {"quoted semicolon stays one field", "X;Y\n\"a;b\";c", {{{"X", "a;b"}, {"Y", "c"}}}},
      {"empty first field skips the line", "X;Y\n;b\nc;d", {{{"X", "c"}, {"Y", "d"}}}},
      {"empty line skipped", "X;Y\n\nc;d\n", {{{"X", "c"}, {"Y", "d"}}}},
      {"CR LF", "X;Y\r\na;b\r\nc;d", {{{"X", "a"}, {"Y", "b"}}, {{"X", "c"}, {"Y", "d"}}}},
      {"LF CR", "X;Y\n\ra;b\n\rc;d", {{{"X", "a"}, {"Y", "b"}}, {{"X", "c"}, {"Y", "d"}}}},
      {"CR alone", "X;Y\ra;b\rc;d", {{{"X", "a"}, {"Y", "b"}}, {{"X", "c"}, {"Y", "d"}}}},
      {"missing trailing field is absent", "X;Y\na", {{{"X", "a"}, {"Y", "<absent>"}}}},
      {"extra fields ignored", "X\na;b;c", {{{"X", "a"}}}},
      {"backslashes removed, inner quotes kept", "X;Y\n\"say \\\"hi\\\"\";b", {{{"X", "say \"hi"}, {"Y", "b"}}}},
      {"header only", "X;Y", {}},
      {"nothing", "", {}},
  };
  // The record count is asserted before the loop because expected[i] is indexed by the reader's
  // records; a surplus record would read past the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto records = CSVReader::ReadFromString(c.csv);
    ASSERT_EQ(records.size(), c.expected.size());
    for (size_t i = 0; i < records.size(); ++i)
      for (const auto& [column, text] : c.expected[i]) EXPECT_EQ(Text(records[i], column), text) << column;
  }
}

// The types are chosen per cell: 12 and -7 fit int32_t, 1.5 needs a float, and 99999999999 is
// beyond the int32_t maximum of 2147483647.
TEST(CSVReader, NumbersBecomeIntegersOrFloats) {
  auto records = CSVReader::ReadFromString("id;A;B;C;D;E\nrow;12;1.5;abc;-7;99999999999");
  ASSERT_EQ(records.size(), 1u);
  const CSVRecord& r = records[0];
  EXPECT_EQ(std::get<int32_t>(r.at("A")), 12);
  EXPECT_FLOAT_EQ(std::get<float>(r.at("B")), 1.5f);
  EXPECT_EQ(std::get<std::string>(r.at("C")), "abc");
  EXPECT_EQ(std::get<int32_t>(r.at("D")), -7);
  // Too large for 32 bits: it is still a number, as a float.
  EXPECT_TRUE(std::holds_alternative<float>(r.at("E")));
  EXPECT_EQ(std::get<std::string>(CSVReader::ParseValue("NaN")), "NaN");  // words stay words
}

TEST(CSVReader, MalformedInputLoadsWhatItCanAndSaysWhy) {
  engine::Log::Clear();
  // Unbalanced quote: the semicolon after it is not a separator, the later one is.
  auto records = CSVReader::ReadFromString("X;Y;Z\na;\"b;c\nd;e;f;g");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Text(records[0], "X"), "a;\"b");
  EXPECT_EQ(Text(records[0], "Y"), "c");
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "line 2 has an unbalanced double quote"));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "line 3 has 4 fields but the header names 3"));

  engine::Log::Clear();
  records = CSVReader::ReadFromString(";Y\na;b");  // a header with a nameless column
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Text(records[0], "Y"), "b");
  // Columns in the warning are counted from 1; the named column after the nameless one still gets
  // its value.
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "names no column 1"));

  engine::Log::Clear();
  // An unreadable file gives an empty list and a logged error, not an exception.
  EXPECT_TRUE(CSVReader::ReadFromFile("/nonexistent/sheet.csv").empty());
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "cannot read"));
}

TEST(CSVReader, FileWithByteOrderMarkNamesItsFirstColumnCleanly) {
  zumbly::test::ScratchDir scratch;
  std::string path = (scratch / "bom.csv").string();
  {
    // The stream lives in its own block so that it is flushed and closed before the file is read.
    // Binary mode keeps the CR LF bytes as written.
    std::ofstream out(path, std::ios::binary);
    out << "\xEF\xBB\xBFid;English\r\nhello;Hello\r\n";
  }
  auto records = CSVReader::ReadTextFromFile(path);
  std::remove(path.c_str());
  ASSERT_EQ(records.size(), 1u);
  // With the three mark bytes left on the header, the column would not be named "id" and at()
  // would throw.
  EXPECT_EQ(records[0].at("id"), "hello");
  EXPECT_EQ(records[0].at("English"), "Hello");
}

TEST(GoogleSheetTable, FillsRowsByIdWithTheOtherColumnsAsCells) {
  GoogleSheetTable table;
  engine::Log::Clear();
  // The last row's id is a quoted empty text. A bare empty first field would make the reader skip
  // the line, as in the cases above, and the table would have nothing to warn about.
  table.FillFromRecords(CSVReader::ReadTextFromString("id;English;German\nhi;Hello;Hallo\nn;007;1.50\n\"\";x;y"));
  EXPECT_EQ(table.Rows().Count(), 2);  // the row with an empty id is skipped
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "has no \"id\" cell"));
  const GoogleSheetRow* hi = table.Row("hi");
  ASSERT_NE(hi, nullptr);
  EXPECT_EQ(hi->Table(), &table);
  EXPECT_EQ(hi->ID(), "hi");
  EXPECT_EQ(hi->Data().Count(), 2);  // the id is the row's name, not one of its cells
  EXPECT_EQ(hi->Data()["German"], "Hallo");
  EXPECT_EQ(table.Row("n")->Data()["English"], "007");  // text cells keep what was written
  EXPECT_EQ(table.Row("missing"), nullptr);

  CharacterRange range = CharacterRange::GetCharacterRange(table, "German");
  EXPECT_EQ(range.language, "German");
  // H comes from "Hallo" and 5 from "1.50", so the characters are gathered from both rows of the
  // column.
  EXPECT_TRUE(range.characters.count(U'H') && range.characters.count(U'5'));
}

}  // namespace
}  // namespace zumbly
