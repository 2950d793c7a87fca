/*
 * Checks how SettingManager carries the player's settings between the preference store and the
 * game's variables: what loading makes of absent, valid and unusable values, which changes cause a
 * save, and in what order keys are written. Tests put values into PlayerPrefs, start a GameRun
 * with new variables, engine and manager, then compare the variables with what the store holds.
 * The fixture's store lasts for the whole test, so a second GameRun acts as a restart. Locale
 * variables and the desktop configuration directory also feed into loading, so the fixture sets
 * them before any run and restores them afterwards.
 */
#include "data/setting_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <optional>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace zumbly {
namespace {

using engine::Log;
using engine::LogLevel;
using engine::PlayerPrefs;
using engine::PrefValue;

// Valid skin sets are therefore 0 to 11. The skin fallback test spells out 11 and 12 as its edge
// cases, so they have to change along with this number.
constexpr size_t kSkinSets = 12;

// Remembers the order of writes, to check the order the keys are stored in.
class RecordingStore : public engine::MemoryPrefsStore {
 public:
  // The key is copied, since a view need not outlive the call. Passing the write on is what fills
  // the values that Stored and StoredText read back.
  void Write(std::string_view key, const PrefValue& value) override {
    keys.emplace_back(key);
    MemoryPrefsStore::Write(key, value);
  }
  std::vector<std::string> keys;
};

// What the content would hold. Editor values differ from the stored defaults on purpose, so a
// test sees loading apply them.
struct SettingAssets {
  VariableBool bgm{false}, sound{false}, vibration{false};
  VariableLanguage language{Language::Polish};
  VariableInt firstTimeConnection{0}, fruitSkin{2}, coin{9}, coinPrev{9}, coinRewardCount{0};
  // 777 doubles as a marker: the reward time test recognises by it that loading left the variable
  // alone.
  VariableLong coinRewardTime{777};
  std::array<VariableBool, kSkinSets> skins{};
  VariableInt colorVision{2};
  VariableBool reducedMotion{true};

  // Hands out plain pointers to the members, so these assets must outlive the manager and stay in
  // place. The braces fill fields by position, so their order matters. Skins are added by index,
  // which makes "Skin5" stand for skins[5]. No player name is supplied; the test that needs one
  // adds it.
  SettingVariables Refs() {
    SettingVariables v{&bgm, &sound, &vibration, &language, &firstTimeConnection, &fruitSkin,
                       &coin, &coinPrev, &coinRewardCount, &coinRewardTime, {}};
    for (auto& s : skins) v.hasSkins.push_back(&s);
    v.colorVision = &colorVision;
    v.reducedMotion = &reducedMotion;
    return v;
  }
};

// One run of the game: fresh assets (back at their editor values), a fresh engine, the manager
// on its own object. The store outlives runs, as the device's does.
struct GameRun {
  SettingAssets assets;  // declared first: the engine (and the manager's unsubscribing) goes first
  engine::Engine engine;
  SettingManager* manager;

  // Passing false leaves loading to the test, which can then subscribe or change variables before
  // the stored values arrive.
  explicit GameRun(bool load = true) {
    manager = engine::GameObject::Create("SettingManager")->AddComponent<SettingManager>(assets.Refs());
    if (load) manager->Load();
  }
};

class SettingManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = std::make_unique<RecordingStore>();
    // Taken before ownership moves to PlayerPrefs. It is a borrowed pointer, usable only while
    // that store is installed.
    store_ = s.get();
    PlayerPrefs::SetStore(std::move(s));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(name);
      // An unset variable is remembered as nullopt, apart from one set to empty text, so that
      // TearDown can unset it again. Values are stored by position, so TearDown has to list the
      // names in the same order.
      savedEnv_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    SetCulture("de_DE.UTF-8");
    // The desktop's motion wish is read from here: empty unless a test writes one.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    savedXdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    // The process id keeps test processes running at the same time out of each other's files.
    // Leftovers under the same name are removed before use.
    configDir_ = std::filesystem::temp_directory_path() / ("zumbly_settings_" + std::to_string(::getpid()));
    std::filesystem::remove_all(configDir_);
    // Opening an ofstream does not create directories, so WriteGtkSettings depends on this one.
    std::filesystem::create_directories(configDir_ / "gtk-3.0");
    setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
    Log::Clear();
    Log::SetEcho(false, false);
  }
  void TearDown() override {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (size_t i = 0; i < 3; ++i) {
      if (savedEnv_[i]) setenv(names[i], savedEnv_[i]->c_str(), 1);
      else unsetenv(names[i]);
    }
    if (savedXdg_) setenv("XDG_CONFIG_HOME", savedXdg_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(configDir_);
    PlayerPrefs::SetStore(nullptr);
    Log::SetEcho(true, false);
  }
  // LC_ALL and LC_MESSAGES take precedence over LANG, so a value left in either would hide the one
  // under test. A null argument leaves no locale at all.
  static void SetCulture(const char* lang) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    if (lang) setenv("LANG", lang, 1);
    else unsetenv("LANG");
  }
  // Reads the store directly. An absent key throws from at and a value of another type throws from
  // get, so either one fails the test instead of passing as zero.
  int Stored(const char* key) { return std::get<int32_t>(store_->values().at(key)); }
  std::string StoredText(const char* key) { return std::get<std::string>(store_->values().at(key)); }

  // Replaces the whole file, so nothing remains from the previous case. The temporary stream
  // closes at the end of the statement, and the text is on disk before a run reads it.
  void WriteGtkSettings(const std::string& text) { std::ofstream(configDir_ / "gtk-3.0" / "settings.ini") << text; }

  RecordingStore* store_ = nullptr;
  std::vector<std::optional<std::string>> savedEnv_;
  std::optional<std::string> savedXdg_;
  std::filesystem::path configDir_;
};

TEST_F(SettingManagerTest, FirstRunWithAnEmptyStoreGivesTheDefaults) {
  GameRun run(false);
  // Starts at -1 so that a callback that never ran cannot be mistaken for zero writes.
  int writesWhenLoaded = -1;
  // Has to subscribe before Load, which raises the event.
  run.manager->OnFirstLoadCompleted().AddLambda([&] { writesWhenLoaded = store_->writeCount(); });
  run.manager->Load();
  const SettingAssets& a = run.assets;

  EXPECT_TRUE(a.bgm.Value());
  EXPECT_TRUE(a.sound.Value());
  EXPECT_TRUE(a.vibration.Value());
  EXPECT_EQ(a.coin.Value(), 0);
  EXPECT_EQ(a.coinPrev.Value(), 0);
  EXPECT_EQ(a.coinRewardCount.Value(), 3);
  EXPECT_EQ(a.coinRewardTime.Value(), 0);
  EXPECT_EQ(a.fruitSkin.Value(), 0);
  EXPECT_TRUE(a.skins[0].Value());
  for (size_t i = 1; i < kSkinSets; ++i) EXPECT_FALSE(a.skins[i].Value()) << i;
  EXPECT_EQ(a.language.Value(), Language::German);
  EXPECT_EQ(a.firstTimeConnection.Value(), 1);

  // Loading raised change notifications, but nothing was stored until the single save at its end.
  EXPECT_EQ(writesWhenLoaded, 0);
  EXPECT_EQ(store_->flushCount(), 1);
  EXPECT_EQ(Stored("FirstTime"), 1);
  EXPECT_EQ(Stored("Language"), static_cast<int>(Language::German));
  EXPECT_EQ(Stored("Skin0"), 1);
  EXPECT_EQ(StoredText("CoinRewardTime"), "0");
}

TEST_F(SettingManagerTest, LanguageFallsBackToTheDeviceOnlyWhenNotChosen) {
  struct Case {
    std::optional<int> stored;
    const char* culture;
    Language expected;
  } cases[] = {
      {std::nullopt, "de_DE.UTF-8", Language::German},
      {std::nullopt, "sv_SE.UTF-8", Language::English},  // not one of ours
      {std::nullopt, nullptr, Language::English},        // no culture at all
      {-1, "ja_JP", Language::Japanese},
      {0, "de_DE.UTF-8", Language::English},  // English was chosen: kept
      {3, "de_DE.UTF-8", Language::ChineseTraditional},
      {99, "ko_KR", Language::Korean},  // unknown value: as if never chosen, with a warning
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    // Each run saves what it resolved, so without this the next case would find the previous one's
    // language in the store.
    PlayerPrefs::DeleteAll();
    if (c.stored) PlayerPrefs::SetInt("Language", *c.stored);
    SetCulture(c.culture);
    Log::Clear();
    GameRun run;
    EXPECT_EQ(run.assets.language.Value(), c.expected);
    // The resolved language is written back, even when it came from the device.
    EXPECT_EQ(Stored("Language"), static_cast<int>(c.expected));
    // An empty optional never equals 99, so only the unknown number is expected to warn; absent
    // and -1 both count as not chosen and stay quiet.
    EXPECT_EQ(Log::Contains(LogLevel::Warning, "language"), c.stored == 99);
  }
}

TEST_F(SettingManagerTest, AnUnknownSkinSetFallsBackToTheFirstAndIsStoredSo) {
  struct Case {
    std::optional<int> stored;
    int expected;
  } cases[] = {{std::nullopt, 0}, {0, 0}, {5, 5}, {11, 11}, {12, 0}, {22, 0}, {-1, 0}};
  // 12 is the first index past the last set, and -1 the first below the range. Both end as 0, in
  // the variable and in the store.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    PlayerPrefs::DeleteAll();
    if (c.stored) PlayerPrefs::SetInt("FruitSkin", *c.stored);
    Log::Clear();
    GameRun run;
    EXPECT_EQ(run.assets.fruitSkin.Value(), c.expected);
    EXPECT_EQ(Stored("FruitSkin"), c.expected);
    // An absent key also gives 0 but is no error, so it must not warn. A stored 12 differs from
    // the expected 0 and gives exactly one warning.
    bool unknown = c.stored && *c.stored != c.expected;
    EXPECT_EQ(Log::Messages(LogLevel::Warning).size(), unknown ? 1u : 0u);
  }
}

// Loading can turn ownership on but not off: set 0 is owned despite its stored zero, and set 7
// keeps what this run already knew. The save at the end of the load then corrects both zeros in
// the store, and the absent "Skin11" is written as 0.
TEST_F(SettingManagerTest, OwnedSkinsAreOnlyEverAdded) {
  PlayerPrefs::SetInt("Skin0", 0);
  PlayerPrefs::SetInt("Skin5", 1);
  PlayerPrefs::SetInt("Skin7", 0);
  GameRun run(false);
  run.assets.skins[7].SetValue(true);  // owned already in this run: a stored zero must not clear it
  run.manager->Load();

  EXPECT_TRUE(run.assets.skins[0].Value());
  EXPECT_TRUE(run.assets.skins[5].Value());
  EXPECT_TRUE(run.assets.skins[7].Value());
  EXPECT_FALSE(run.assets.skins[6].Value());
  EXPECT_EQ(Stored("Skin0"), 1);
  EXPECT_EQ(Stored("Skin7"), 1);
  EXPECT_EQ(Stored("Skin11"), 0);
}

TEST_F(SettingManagerTest, AChangeBeforeLoadingLeavesTheStoreAlone) {
  PlayerPrefs::SetInt("Coin", 250);
  PlayerPrefs::SetInt("BGM", 0);
  GameRun run(false);
  // Counted after the two values above are stored, so that only writes caused by the change show
  // up.
  int writes = store_->writeCount();
  // A save at this point would put the editor's 9 coins over the stored 250.
  run.assets.sound.SetValue(true);  // say, a screen that woke up before the platform facade
  EXPECT_EQ(store_->writeCount(), writes);
  run.manager->Load();
  EXPECT_EQ(run.assets.coin.Value(), 250);
  EXPECT_FALSE(run.assets.bgm.Value());
}

// The chosen name is kept as typed (the game services clean it) and saved when it changes.
TEST_F(SettingManagerTest, ThePlayerNameIsStoredLikeTheOtherSettings) {
  PlayerPrefs::SetString("PlayerName", " Zoë\t ");
  SettingAssets assets;
  VariableString name{"editor value"};
  engine::Engine engine;
  // The name is an optional extra on top of the usual set. It is declared before the engine, so it
  // outlives the manager that points to it.
  SettingVariables refs = assets.Refs();
  refs.playerName = &name;
  auto* manager = engine::GameObject::Create("SettingManager")->AddComponent<SettingManager>(refs);
  manager->Load();
  EXPECT_EQ(name.Value(), " Zoë\t ");
  int writes = store_->writeCount();
  name.SetValue("Ann");
  EXPECT_GT(store_->writeCount(), writes);
  EXPECT_EQ(PlayerPrefs::GetString("PlayerName"), "Ann");
}

// Surrounding blanks are accepted, trailing letters are not. The smallest 64-bit value still
// parses, while 9223372036854775808 is one more than the largest and is refused.
TEST_F(SettingManagerTest, RewardTimeIsADecimalTextOfTicks) {
  struct Case {
    const char* stored;
    int64_t expected;
  } cases[] = {
      {"638512345678901234", 638512345678901234},
      {"-9223372036854775808", INT64_MIN},
      {" 42 ", 42},
      {"12abc", 777},  // unparsable: the editor value stays
      {"", 777},
      {"9223372036854775808", 777},  // past 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    PlayerPrefs::SetString("CoinRewardTime", c.stored);
    Log::Clear();
    GameRun run;
    EXPECT_EQ(run.assets.coinRewardTime.Value(), c.expected);
    // The store is brought into line as well: " 42 " is written back as "42", and "12abc" is
    // replaced by "777".
    EXPECT_EQ(StoredText("CoinRewardTime"), std::to_string(c.expected));
    EXPECT_EQ(Log::Contains(LogLevel::Warning, "reward time"), c.expected == 777);
  }
}

// Colour vision: 0..2 kept, anything else logged and off. Reduced motion: 0 or 1 kept; never
// chosen, or stored as nonsense, it follows the desktop's wish (GTK's gtk-enable-animations).
TEST_F(SettingManagerTest, ColourVisionAndReducedMotionAreRangeCheckedAndFollowTheDesktopWish) {
  // A stored 0 for motion wins over a desktop that has animations off. An unusable 7 warns once
  // and then follows the desktop. The key counts only under [Settings], so in the [Other] case the
  // single warning comes from the vision value -1. An unreadable "maybe" warns and leaves motion
  // unreduced.
  struct Case {
    std::optional<int> vision, motion;
    std::string gtk;
    int wantVision;
    bool wantMotion;
    size_t warnings;
  } cases[] = {
      {std::nullopt, std::nullopt, "", 0, false, 0},
      {1, 1, "", 1, true, 0},
      {2, 0, "[Settings]\ngtk-enable-animations=0\n", 2, false, 0},
      {3, std::nullopt, "[Settings]\ngtk-enable-animations = false\n", 0, true, 1},
      {-1, std::nullopt, "[Other]\ngtk-enable-animations=0\n", 0, false, 1},
      {std::nullopt, 7, "[Settings]\ngtk-enable-animations=0\n", 0, true, 1},
      {std::nullopt, std::nullopt, "[Settings]\ngtk-enable-animations=maybe\n", 0, false, 1},
      {std::nullopt, std::nullopt, "[Settings]\ngtk-enable-animations=1\n", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gtk + " vision " + (c.vision ? std::to_string(*c.vision) : "-") + " motion " +
                 (c.motion ? std::to_string(*c.motion) : "-"));
    PlayerPrefs::DeleteAll();
    if (c.vision) PlayerPrefs::SetInt("ColorVision", *c.vision);
    if (c.motion) PlayerPrefs::SetInt("ReducedMotion", *c.motion);
    // Written before the run starts, because loading is when the desktop's wish is read.
    WriteGtkSettings(c.gtk);
    Log::Clear();
    GameRun run;
    // The editor values are 2 and true, so a 0 or false here shows that loading really set the
    // variable.
    EXPECT_EQ(run.assets.colorVision.Value(), c.wantVision);
    EXPECT_EQ(run.assets.reducedMotion.Value(), c.wantMotion);
    EXPECT_EQ(Stored("ColorVision"), c.wantVision);
    EXPECT_EQ(Stored("ReducedMotion"), c.wantMotion ? 1 : 0);
    EXPECT_EQ(Log::Messages(LogLevel::Warning).size(), c.warnings);
    // A change is stored at once.
    run.assets.reducedMotion.SetValue(!c.wantMotion);
    run.assets.colorVision.SetValue(1);
    EXPECT_EQ(Stored("ReducedMotion"), c.wantMotion ? 0 : 1);
    EXPECT_EQ(Stored("ColorVision"), 1);
  }
}

TEST_F(SettingManagerTest, SaveWritesEveryKeyInItsOrderThenFlushes) {
  GameRun run;
  // Drops the keys written by the load, leaving just those of the one save that the coin change
  // causes.
  store_->keys.clear();
  run.assets.coin.SetValue(40);

  std::vector<std::string> expected = {"BGM",      "Sound", "Vibration", "Language",        "FirstTime",
                                       "FruitSkin", "Coin", "CoinPrev",  "CoinRewardCount", "CoinRewardTime"};
  for (size_t i = 1; i < kSkinSets; ++i) expected.push_back("Skin" + std::to_string(i));
  // Skin 0 comes after the other sets. The player name is absent from the list because this run
  // supplies no variable for it.
  expected.push_back("Skin0");
  expected.push_back("ColorVision");
  expected.push_back("ReducedMotion");
  EXPECT_EQ(store_->keys, expected);
  EXPECT_EQ(store_->flushCount(), 2);  // load, then this change
  EXPECT_EQ(Stored("Coin"), 40);
}

TEST_F(SettingManagerTest, EveryWatchedVariableSavesAndTheRewardCountersWait) {
  GameRun run;
  SettingAssets& a = run.assets;
  // The cases share one run and depend on their order: "coin to the same value" is no change only
  // because an earlier case set 10. The others differ from what loading left, for instance first
  // time from 1 to 2.
  struct Case {
    const char* what;
    std::function<void()> change;
    bool saves;
  } cases[] = {
      {"bgm", [&] { a.bgm.SetValue(false); }, true},
      {"sound", [&] { a.sound.SetValue(false); }, true},
      {"vibration", [&] { a.vibration.SetValue(false); }, true},
      {"language", [&] { a.language.SetValue(Language::Hebrew); }, true},
      {"first time", [&] { a.firstTimeConnection.SetValue(2); }, true},
      {"fruit skin", [&] { a.fruitSkin.SetValue(4); }, true},
      {"coin", [&] { a.coin.SetValue(10); }, true},
      {"coin prev", [&] { a.coinPrev.SetValue(10); }, true},
      {"a skin", [&] { a.skins[4].SetValue(true); }, true},
      {"coin to the same value", [&] { a.coin.SetValue(10); }, false},
      {"reward count", [&] { a.coinRewardCount.SetValue(2); }, false},
      {"reward time", [&] { a.coinRewardTime.SetValue(5000); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int writes = store_->writeCount(), flushes = store_->flushCount();
    c.change();
    EXPECT_EQ(store_->flushCount() > flushes, c.saves);
    EXPECT_EQ(store_->writeCount() > writes, c.saves);
  }
  // The waiting counters go out with the next save another change triggers.
  EXPECT_EQ(Stored("CoinRewardCount"), 3);
  // Off since the second case, so turning it on is a real change and triggers the save.
  a.sound.SetValue(true);
  EXPECT_EQ(Stored("CoinRewardCount"), 2);
  EXPECT_EQ(StoredText("CoinRewardTime"), "5000");

  // Disabled, the manager listens to nothing.
  run.manager->SetEnabled(false);
  int writes = store_->writeCount();
  a.coin.SetValue(99);
  a.skins[9].SetValue(true);
  EXPECT_EQ(store_->writeCount(), writes);
  run.manager->SetEnabled(true);
  // 100 and not 99, since setting a variable to the value it already has raises no change and
  // would save nothing.
  a.coin.SetValue(100);
  EXPECT_EQ(Stored("Coin"), 100);
}

TEST_F(SettingManagerTest, ClearResetsSettingsButKeepsRewardsAcrossARestart) {
  {
    GameRun run;
    SettingAssets& a = run.assets;
    a.bgm.SetValue(false);
    a.language.SetValue(Language::Korean);
    a.skins[4].SetValue(true);
    a.fruitSkin.SetValue(4);
    // Neither reward counter saves by itself. They are set before the coins so that the saves
    // those changes trigger carry them into the store.
    a.coinRewardCount.SetValue(1);
    a.coinRewardTime.SetValue(638500000000000000);
    a.coinPrev.SetValue(55);
    a.coin.SetValue(55);
    PlayerPrefs::SetString("GameData", "{\"Score\":3}");
    PlayerPrefs::Save();

    // From here only the keys that Clear itself writes are recorded.
    store_->keys.clear();
    run.manager->Clear();
    // The store only: what the screens show stays as it is until the next start.
    EXPECT_EQ(a.coin.Value(), 55);
    EXPECT_EQ(a.language.Value(), Language::Korean);
    // The reward count, the reward time, "Skin0" and the two accessibility settings are not
    // written. "CoinPrev" is, yet the next run still reads 55 from it.
    std::vector<std::string> expected = {"BGM", "Sound", "Vibration", "Language", "FirstTime", "FruitSkin", "Coin",
                                         "CoinPrev"};
    for (size_t i = 1; i < kSkinSets; ++i) expected.push_back("Skin" + std::to_string(i));
    EXPECT_EQ(store_->keys, expected);
  }
  // The first run's engine is gone by now, as its block has closed. The device's locale is still
  // German, so English below can only come from the stored 0.
  GameRun run;
  const SettingAssets& a = run.assets;
  EXPECT_TRUE(a.bgm.Value());
  EXPECT_EQ(a.language.Value(), Language::English);  // cleared to 0, which counts as chosen
  EXPECT_FALSE(a.skins[4].Value());
  EXPECT_EQ(a.fruitSkin.Value(), 0);
  EXPECT_EQ(a.coin.Value(), 0);
  EXPECT_EQ(a.coinPrev.Value(), 55);
  EXPECT_EQ(a.firstTimeConnection.Value(), 1);
  EXPECT_EQ(a.coinRewardCount.Value(), 1);
  EXPECT_EQ(a.coinRewardTime.Value(), 638500000000000000);
  // The saved game shares the store but is no setting, so clearing has to leave it in place.
  EXPECT_EQ(PlayerPrefs::GetString("GameData"), "{\"Score\":3}");
}

TEST_F(SettingManagerTest, OneInstanceLivesAcrossSceneLoads) {
  GameRun run;
  run.engine.RegisterScene("Title", [] {});
  engine::GameObject* first = run.manager->gameObject();
  EXPECT_EQ(SettingManager::Instance(), run.manager);

  // The second copy gets variables of its own, so its set-up cannot disturb those of the first.
  SettingAssets other;
  engine::GameObject* second = engine::GameObject::Create("SettingManager");
  second->AddComponent<SettingManager>(other.Refs());
  int flushes = store_->flushCount();
  run.assets.coin.SetValue(12);  // the doomed copy does not save as well
  EXPECT_EQ(store_->flushCount(), flushes + 1);
  // The extra copy is removed by the end of this frame; the search after it finds the first
  // manager alone.
  run.engine.Frame(0.02f);
  std::vector<SettingManager*> alive;
  run.engine.FindObjectsOfType<SettingManager>(alive, true);
  EXPECT_EQ(alive, std::vector<SettingManager*>{run.manager});
  EXPECT_EQ(SettingManager::Instance(), run.manager);

  run.engine.LoadSceneNow("Title");
  EXPECT_FALSE(first->destroyed());
  EXPECT_EQ(SettingManager::Instance(), run.manager);
  // Surviving the load is not enough: the manager must also still be subscribed, which the stored
  // 13 shows.
  run.assets.coin.SetValue(13);
  EXPECT_EQ(Stored("Coin"), 13);
}

TEST_F(SettingManagerTest, InstanceIsGoneWithItsEngine) {
  { GameRun run; }
  // Instance is reached through the class, not through an engine, so a pointer left behind would
  // lead later tests to a destroyed manager.
  EXPECT_EQ(SettingManager::Instance(), nullptr);
}

}  // namespace
}  // namespace zumbly
