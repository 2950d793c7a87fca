/*
 * Checks how templates with {Key} marks become text in the current language, and how labels keep
 * up when the language or a variable changes. The first fixture has a small table in memory, one
 * Localization object that reads a language asset, and labels that render when their object is
 * activated. A second fixture loads the game's own table and holds it against the keys found in
 * the sources. The other tests map culture names to languages and give the loader broken tables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "text/localization.h"
#include "text/localization_table.h"
#include "text/localized_dropdown.h"
#include "text/localized_string.h"
#include "text/text_keys.h"

namespace zumbly {
namespace {

class LocalizationTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Clear();
    // OnlyEnglish stops after its English cell, for the case of a row without the current
    // language.
    table.FillFromRecords(CSVReader::ReadTextFromString(
        "id;English;Japanese\n"
        "Hello;Hello;こんにちは\n"
        "Coins;Coins;コイン\n"
        "Shop_SkinPack3;Donuts;ドーナツ\n"
        "OnlyEnglish;Alone\n"));
    // Created inactive so that currentLanguage is set before the component wakes. Label() below
    // builds its objects in the same way.
    engine::GameObject* obj = engine::GameObject::Create("Localization", nullptr, false);
    localization = obj->AddComponent<Localization>();
    localization->currentLanguage = &language;
    obj->SetActive(true);
  }

  // Builds a label and activates it last, which renders it once, so its text can be read as soon
  // as this returns. The Text is added first and never handed over: the label finds it on its own
  // object.
  LocalizedString* Label(const std::string& templ, std::vector<LocalVariable> locals = {}) {
    engine::GameObject* obj = engine::GameObject::Create("label", nullptr, false);
    obj->AddComponent<engine::Text>();
    auto* label = obj->AddComponent<LocalizedString>();
    label->table = &table;
    label->text = templ;
    label->localVarialbes = std::move(locals);
    obj->SetActive(true);
    return label;
  }

  // Assets outlive the scene objects that listen to them, so they are declared before the engine.
  VariableLanguage language{Language::English};
  // Variables for the labels to show. They are assets too, so a label still listening when the
  // engine goes down finds them alive.
  VariableInt twelve{12}, score{0}, other{0};
  GoogleSheetTable table;
  engine::Engine engine;
  Localization* localization = nullptr;
};

TEST_F(LocalizationTest, TemplatesRenderByTheScanningRules) {
  LocalizedString* label = Label("", {{"", &twelve}, {"Count", &twelve}});
  struct Case {
    const char* templ;
    const char* english;
  };
  const Case cases[] = {
      {"You have {Coins}!", "You have Coins!"},
      {"x {Count} y", "x 12 y"},              // a local variable by its ID
      {"{{Hello}}", "Hello}"},                 // doubled braces: the cell, then one literal brace
      {"", ""},
      {"a } b", "a } b"},                      // a closing brace outside a key is literal
      {"{He{llo}", "Hello"},                   // a brace inside a key is dropped, the key goes on
      {"open {Hello", "open "},                // a key left open at the end is dropped
      {"[{Nope}]", "[]"},                      // unknown: a gap
  };
  // Parse returns the text without going through the Text component, so one label serves for the
  // whole list.
  for (const Case& c : cases) EXPECT_EQ(label->Parse(c.templ), c.english) << c.templ;
  // The static form knows no local variables.
  EXPECT_EQ(LocalizedString::Parse(&table, "x {Count} y"), "x  y");
  // A gap in the text comes with a warning that names the key: Nope from the list above, Count
  // from the static call that has no variables to look in.
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "GoogleSheetRow[Nope] does not exist."));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "GoogleSheetRow[Count] does not exist."));
  // A row that lacks the current language's column is reported and leaves a gap.
  language.SetValue(Language::Japanese);
  // Emptied so that the warning looked for next must come from the Japanese parse.
  engine::Log::Clear();
  EXPECT_EQ(LocalizedString::Parse(&table, "<{OnlyEnglish}>"), "<>");
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "GoogleSheetRow[OnlyEnglish] has no Japanese cell."));
}

TEST_F(LocalizationTest, ShopPackReferenceFormatsToASingleBracedKey) {
  // fmt turns doubled braces into single ones, so a pattern of the form {{Prefix{0}}} filled with
  // 3 yields a key in one pair of braces, ready for Parse. fmt::runtime is for a format string
  // that is not checked at compile time.
  std::string templ = fmt::format(fmt::runtime(keys::kShopSkinPackTemplate), 3);
  EXPECT_EQ(templ, "{Shop_SkinPack3}");
  language.SetValue(Language::Japanese);
  EXPECT_EQ(LocalizedString::Parse(&table, templ), "ドーナツ");
}

TEST_F(LocalizationTest, LanguageChangeRerendersEveryEnabledLabelAtOnce) {
  LocalizedString* a = Label("{Hello}");
  LocalizedString* b = Label("{Coins}: 5");
  LocalizedString* off = Label("{Hello}");
  off->gameObject()->SetActive(false);
  EXPECT_EQ(a->textComponent->text, "Hello");

  int heard = 0;
  // Counts just the changes to Japanese, so the 1 below means that the event came once and carried
  // the new language.
  localization->OnLanguageChanged().AddLambda([&](Language l) { heard += l == Language::Japanese; });
  localization->SetLanguage(Language::Japanese);  // no frame needed
  EXPECT_EQ(a->textComponent->text, "こんにちは");
  EXPECT_EQ(b->textComponent->text, "コイン: 5");
  EXPECT_EQ(off->textComponent->text, "Hello");  // disabled: left as it was
  EXPECT_EQ(heard, 1);

  off->gameObject()->SetActive(true);  // catches up when enabled again
  EXPECT_EQ(off->textComponent->text, "こんにちは");

  // Setting the language already current re-renders nothing.
  uint32_t version = a->textComponent->version;
  localization->SetLanguage(Language::Japanese);
  // The version is compared because a needless second render would produce the same words and not
  // show in the text.
  EXPECT_EQ(a->textComponent->version, version);
}

TEST_F(LocalizationTest, LocalVariableChangeRerendersOnlyTheLabelsThatListIt) {
  // Each label lists a different variable, so a change of score must reach the first and leave the
  // second alone.
  LocalizedString* listing = Label("{Score}", {{"Score", &score}});
  LocalizedString* plain = Label("{Hello}", {{"Other", &other}});
  uint32_t plainVersion = plain->textComponent->version;
  score.SetValue(42);
  // Read without running a frame: SetValue has rendered the label by the time it returns.
  EXPECT_EQ(listing->textComponent->text, "42");
  EXPECT_EQ(plain->textComponent->version, plainVersion);

  // A disabled label stops listening; the variable may outlive it.
  listing->SetEnabled(false);
  uint32_t listingVersion = listing->textComponent->version;
  score.SetValue(43);
  EXPECT_EQ(listing->textComponent->version, listingVersion);
  // The disabled label was the one listener score had, so the count drops to zero. A listener left
  // behind could be called after its label is gone.
  EXPECT_EQ(score.OnBoxedValueChanged().ListenerCount(), 0u);
}

TEST_F(LocalizationTest, SetTextWaitsForTheNextRender) {
  LocalizedString* label = Label("{Hello}");
  // Stores the new template and leaves the shown text as it was. A caller who wants it on screen
  // at once has to call UpdateString, as below.
  label->SetText("{Coins}");
  EXPECT_EQ(label->textComponent->text, "Hello");
  label->UpdateString();
  EXPECT_EQ(label->textComponent->text, "Coins");
}

TEST_F(LocalizationTest, OneInstanceLivesAcrossSceneLoads) {
  engine::GameObject* second = engine::GameObject::Create("Localization (copy)", nullptr, false);
  // The copy gets its language asset before it is activated, like the first one, so being second
  // is what sets it apart.
  second->AddComponent<Localization>()->currentLanguage = &language;
  second->SetActive(true);
  // The first instance stays in place even while the copy still exists.
  EXPECT_EQ(Localization::Instance(), localization);
  engine.Frame(0.02f);  // the copy is gone at the end of the frame
  EXPECT_EQ(engine.activeScene()->Find("Localization (copy)"), nullptr);

  // The next scene builds nothing, so a Localization found after loading it can only be the one
  // from before.
  engine.RegisterScene("Next", [] {});
  engine.LoadSceneNow("Next");
  EXPECT_EQ(Localization::Instance(), localization);
  // Goes through the old pointer and then the static Parse, which shows that the surviving object
  // still decides the language.
  localization->SetLanguage(Language::Japanese);
  EXPECT_EQ(LocalizedString::Parse(&table, "{Hello}"), "こんにちは");
}

TEST(Culture, MapsTheTwoLetterNameAndTheChineseScripts) {
  // For Chinese, the regions TW, HK and MO and the script Hant mean Traditional, and the other
  // forms here, bare zh included, mean Simplified. Both "-" and "_" separate the parts, and
  // endings such as .UTF-8 or @euro do no harm. Hebrew and Polish give English even though the
  // Language enum has them.
  const std::pair<const char*, Language> cases[] = {
      {"zh-TW", Language::ChineseTraditional}, {"zh-HK", Language::ChineseTraditional},
      {"zh-MO", Language::ChineseTraditional}, {"zh-Hant", Language::ChineseTraditional},
      {"zh_TW.UTF-8", Language::ChineseTraditional}, {"zh-CN", Language::ChineseSimplified},
      {"zh-Hans", Language::ChineseSimplified}, {"zh-SG", Language::ChineseSimplified},
      {"zh", Language::ChineseSimplified}, {"tr-TR", Language::English},
      {"id-ID", Language::English}, {"he-IL", Language::English},
      {"nl-NL", Language::English}, {"pl-PL", Language::English},
      {"ja-JP", Language::Japanese}, {"ko-KR", Language::Korean},
      {"de_DE@euro", Language::German}, {"es-MX", Language::Spanish},
      {"fr-CA", Language::French}, {"it-IT", Language::Italian},
      {"pt-BR", Language::Portuguese}, {"ru-RU", Language::Russian},
      {"ar-EG", Language::Arabic}, {"hi-IN", Language::Hindi},
      {"en-GB", Language::English}, {"", Language::English},
  };
  for (const auto& [culture, expected] : cases)
    EXPECT_EQ(Localization::GetCultureLanguage(culture), expected) << culture;
}

// ------------------------------------------------------------------ the game's own table

class GameTableTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a table
  // that did not load.
  void SetUp() override { ASSERT_TRUE(LoadLocalizationTable(table)); }
  GoogleSheetTable table;
};

TEST_F(GameTableTest, LanguageDropdownListsEveryLanguageInEnumOrder) {
  engine::Engine engine;
  engine::GameObject* obj = engine::GameObject::Create("dropdown", nullptr, false);
  auto* dropdown = obj->AddComponent<engine::Dropdown>();
  auto* localized = obj->AddComponent<LocalizedDropdown>();
  localized->table = &table;
  localized->id = std::string(keys::kLanguageName);
  obj->SetActive(true);
  engine.Frame(0.02f);  // options are filled when first active
  // The test never assigns this field: the component finds the Dropdown on its own object.
  ASSERT_EQ(localized->dropdown, dropdown);
  // An option's index equals its enum value, so a chosen index can be cast straight to Language. A
  // change in either order would pick the wrong language.
  ASSERT_EQ(dropdown->options.size(), static_cast<size_t>(kLanguageCount));
  EXPECT_EQ(dropdown->options[static_cast<size_t>(Language::English)], "English");
  EXPECT_EQ(dropdown->options[static_cast<size_t>(Language::Japanese)], "日本語");
  EXPECT_EQ(dropdown->options[static_cast<size_t>(Language::Polish)], "Polski");
  // This form is told the language directly, and works here without a Localization object.
  EXPECT_EQ(LocalizedDropdown::Parse(&table, Language::Hebrew, std::string(keys::kLanguageName)), "עברית");
}

// Every "{Key}" in a string literal of the game's sources, and every "{{Prefix{0}}}" pattern.
void CollectSourceKeys(std::set<std::string>& keysOut, std::set<std::string>& prefixesOut) {
  // Matches a quoted literal on one line and takes a backslash together with the character after
  // it, so an escaped quote does not end the literal.
  const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  // A key starts with a letter or an underscore, which leaves out fmt placeholders such as {0}. It
  // does not match inside {{Prefix{0}}} either, because there a brace follows the name.
  const std::regex key(R"(\{([A-Za-z_][A-Za-z0-9_]*)\})");
  const std::regex pattern(R"(\{\{([A-Za-z_][A-Za-z0-9_]*)\{0\}\}\})");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ZUMBLY_SOURCE_DIR) + "/src")) {
    // Headers are not scanned. Keys declared in text_keys.h come in through keys::kAll, which the
    // caller starts from.
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string source = ss.str();
    for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it) {
      // A named copy, because the regex iterators below point into the string and must not outlive
      // it. The source above is kept for the same reason.
      const std::string text = (*it)[1];
      for (std::sregex_iterator k(text.begin(), text.end(), key); k != end; ++k) keysOut.insert((*k)[1]);
      for (std::sregex_iterator p(text.begin(), text.end(), pattern); p != end; ++p) prefixesOut.insert((*p)[1]);
    }
  }
}

TEST_F(GameTableTest, EveryKeyTheCodeUsesHasTextInAllLanguages) {
  std::set<std::string> used(keys::kAll.begin(), keys::kAll.end());
  std::set<std::string> prefixes;
  CollectSourceKeys(used, prefixes);
  for (const std::string& prefix : prefixes) used.insert(prefix + "0");  // the first of a numbered family
  // Ties the format template to the list of pack keys: filled with i, it must give the same
  // reference as entry i, or the shop would ask for a different row.
  for (int i = 0; i < keys::kShopSkinPackCount; ++i)
    EXPECT_EQ(fmt::format(fmt::runtime(keys::kShopSkinPackTemplate), i), keys::KeyRef(keys::kShopSkinPacks[static_cast<size_t>(i)]));

  for (const std::string& key : used) {
    const GoogleSheetRow* row = table.Row(key);
    if (!row) {
      // Reports the key and moves on, so that one run names each missing row and the null row is
      // never read.
      ADD_FAILURE() << "no row for key " << key;
      continue;
    }
    for (int i = 0; i < kLanguageCount; ++i) {
      std::string language(LanguageName(static_cast<Language>(i)));
      const std::string* cell = row->Data().Find(language);
      EXPECT_TRUE(cell && !cell->empty()) << key << " has no " << language << " text";
    }
  }
  // And the table holds nothing half-done: every row is complete too.
  for (const auto& [id, row] : table.Rows()) EXPECT_EQ(row->Data().Count(), kLanguageCount) << id;
}

TEST(LocalizationTableLoad, BrokenExportsLoadWhatTheyCanAndSaySo) {
  GoogleSheetTable table;
  engine::Log::Clear();
  // No Japanese column and a stray quote: the rest still loads.
  EXPECT_TRUE(LoadLocalizationTableFromString(table, "id;English\nHello;\"Hi\nBye;Bye"));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "no Japanese column"));
  // The quote opened before Hi is never closed, yet it does not swallow the next line: Bye still
  // becomes a row of its own.
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "unbalanced double quote"));
  EXPECT_EQ(table.Row("Bye")->Data()["English"], "Bye");

  engine::Log::Clear();
  // Without an id column no row can be looked up, so this is a failure with an error, where a
  // missing language is just a warning.
  EXPECT_FALSE(LoadLocalizationTableFromString(table, "English;Japanese\nHello;こんにちは"));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "no \"id\" column"));
  EXPECT_FALSE(LoadLocalizationTable(table, "/nonexistent/localization.csv"));
  // The failed loads leave the table empty, and the rows from the first load are gone too. A
  // caller can't count on the old text after a false.
  EXPECT_EQ(table.Rows().Count(), 0);
}

}  // namespace
}  // namespace zumbly
