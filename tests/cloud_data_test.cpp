// The player record: its one text form, the local copy that survives restarts, and the cloud
// load that the local record seeds when the account has nothing usable.
#include "data/cloud_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "content/desktop_game.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "services/platform.h"
#include "support/fake_platform.h"

namespace zumbly {
namespace {

using engine::Log;
using engine::LogLevel;
using engine::PlayerPrefs;

// A facade with a backend whose cloud slots the test reads; the record is loaded by the test.
struct RecordTest : ::testing::Test {
  std::unique_ptr<engine::Engine> engine;
  // Not owned: taken from the unique_ptr before that is handed to the Platform, so it is null
  // until createBackend has run.
  testing::FakePlatform* platform = nullptr;
  std::map<std::string, std::string>& cloud() { return platform->cloud; }
  void SetUp() override {
    // PlayerPrefs is reached through static calls and outlives a fixture, so its store is set back
    // here and again in TearDown to keep one test's record out of the next.
    PlayerPrefs::SetStore(nullptr);
    engine = std::make_unique<engine::Engine>();
    Platform* p = engine::GameObject::Create("Platform")->AddComponent<Platform>();
    p->createBackend = [this] {
      auto b = std::make_unique<testing::FakePlatform>();
      platform = b.get();
      return b;
    };
    engine->Frame(0.02f);  // signs in
    // Drops whatever signing in logged, so the warning counts in the tests start from zero.
    Log::Clear();
  }
  void TearDown() override {
    engine.reset();
    PlayerPrefs::SetStore(nullptr);
  }
};

TEST(CloudDataText, WritesTheMembersInOrderAndReadsThemBack) {
  CloudData r;
  r.AdFlag = true;
  r.MaxScore = 1520;
  r.ClearCount = 4;
  // The whole text is compared, which pins member names, order and the lack of spaces. DeviceId
  // and Review were never set and are still written, as "" and false.
  EXPECT_EQ(r.ToJson(), R"({"DeviceId":"","AdFlag":true,"MaxScore":1520,"ClearCount":4,"Review":false})");
  CloudDataFormat f;
  ASSERT_TRUE(CloudData::FromJson(r.ToJson(), f));
  EXPECT_EQ(f.MaxScore, 1520);
  EXPECT_EQ(f.ClearCount, 4);
  EXPECT_TRUE(f.AdFlag);
}

TEST(CloudDataText, AcceptsAnyOrderMissingAndUnknownMembersAndRejectsABadRecordWhole) {
  struct Case {
    const char* text;
    bool ok;
    int32_t maxScore;  // when ok
    const char* reason;  // a word of the reason when not ok
  };
  // 2147483647 is the largest int32 and passes, while one more is refused. 18446744073709551615 is
  // 2^64 - 1, which would turn into -1 if it were simply cut to 32 bits. Unknown members are
  // skipped even when they hold nested values.
  const Case cases[] = {
      {R"({"Review":true,"MaxScore":7,"DeviceId":"pc"})", true, 7, ""},
      {R"({"MaxScore":9,"Coins":3,"Extra":{"a":[1]}})", true, 9, ""},
      {R"({})", true, 0, ""},
      {R"({"MaxScore":2147483647})", true, 2147483647, ""},
      {"", false, 0, "empty"},
      {R"({"MaxScore":15)", false, 0, "JSON object"},
      {R"([1,2])", false, 0, "JSON object"},
      {"null", false, 0, "JSON object"},
      {R"({"MaxScore":"263","ClearCount":4})", false, 0, "MaxScore"},
      {R"({"MaxScore":263,"ClearCount":4.5})", false, 0, "ClearCount"},
      {R"({"MaxScore":2147483648})", false, 0, "MaxScore"},
      {R"({"MaxScore":-1})", false, 0, "MaxScore"},
      {R"({"MaxScore":18446744073709551615})", false, 0, "MaxScore"},
      {R"({"MaxScore":5,"Review":1})", false, 0, "Review"},
      {R"({"MaxScore":5,"DeviceId":7})", false, 0, "DeviceId"},
  };
  for (const Case& c : cases) {
    CloudDataFormat f;
    f.MaxScore = -5;  // a marker: a rejected record must leave the target as it was
    std::string why;
    EXPECT_EQ(CloudData::FromJson(c.text, f, &why), c.ok) << c.text;
    if (c.ok) {
      // The {} case expects 0 although the target held -5, so a member missing from the text comes
      // out as its default and not as the target's old value.
      EXPECT_EQ(f.MaxScore, c.maxScore) << c.text;
    } else {
      // In the ClearCount case a valid MaxScore of 263 comes before the bad member, so the marker
      // surviving shows that nothing is applied until the whole record has passed.
      EXPECT_EQ(f.MaxScore, -5) << c.text;
      EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
    }
  }
}

TEST(CloudDataText, ToStringListsEveryFieldForTheDebugTools) {
  CloudData r;
  r.DeviceId = "d1";
  r.MaxScore = 38;
  r.ClearCount = 12;
  r.Review = true;
  // The spaces before some of the line breaks are part of the expected text, and the flags read
  // True and False here, not in JSON's lower case.
  EXPECT_EQ(r.ToString(), "cloud data - \ndevice id: d1\nad flag: False \nmax score: 38 \nclear count: 12 \nreview: True");
}

TEST_F(RecordTest, SavingKeepsALocalCopyThatTheNextRunLoads) {
  {
    // This record is gone before the next one is made, so the values loaded below can come only
    // from the stored copy.
    CloudData r;
    r.MaxScore = 263;
    r.ClearCount = 5;
    r.Save();
  }
  // Save writes the same text to the account's slot and to the local prefs.
  EXPECT_EQ(cloud()["data"], PlayerPrefs::GetString(CloudData::kPrefsKey));
  CloudData next;
  next.LoadLocal();
  EXPECT_EQ(next.MaxScore, 263);
  EXPECT_EQ(next.ClearCount, 5);
  EXPECT_FALSE(next.IsCloudDataLoaded()) << "the local copy is not the account's answer";
  EXPECT_TRUE(Log::Messages(LogLevel::Warning).empty());
}

TEST_F(RecordTest, AnUnreadableLocalCopyWarnsOnceAndKeepsTheRecord) {
  // ClearCount is well formed here, so a reader that applied members one by one would leave 3
  // behind.
  PlayerPrefs::SetString(CloudData::kPrefsKey, R"({"MaxScore":"lots","ClearCount":3})");
  CloudData r;
  r.LoadLocal();
  EXPECT_EQ(r.MaxScore, 0);
  EXPECT_EQ(r.ClearCount, 0) << "nothing of a bad record is applied";
  ASSERT_EQ(Log::Messages(LogLevel::Warning).size(), 1u);
  EXPECT_NE(Log::Messages(LogLevel::Warning)[0].find("MaxScore"), std::string::npos);
}

TEST_F(RecordTest, TheCloudLoadTakesAGoodCopyAndIsSeededOtherwise) {
  struct Case {
    const char* name;
    bool stored;
    std::string text;
    bool fail;
    int32_t expectBest;
    bool seeded;
    size_t warnings;
  };
  // Nothing stored is the normal state of a new account and gives no warning; the other seeded
  // cases warn once. The failed load has a readable 900 in its slot, so ending at 263 shows that
  // the slot's text is not used when the load fails.
  const Case cases[] = {
      {"nothing stored", false, "", false, 263, true, 0},
      {"good copy", true, R"({"MaxScore":900,"ClearCount":7,"Unknown":1})", false, 900, false, 0},
      {"unreadable copy", true, R"({"MaxScore":)", false, 263, true, 1},
      {"wrongly typed copy", true, R"({"MaxScore":"900"})", false, 263, true, 1},
      {"failed load", true, R"({"MaxScore":900})", true, 263, true, 1},
  };
  for (const Case& c : cases) {
    // All cases share one backend, so its slots, failure switch and save counter, and the log, are
    // set anew for each.
    cloud().clear();
    if (c.stored) cloud()["data"] = c.text;
    platform->cloudLoadFails = c.fail;
    platform->cloudSaves = 0;
    Log::Clear();
    CloudData r;
    r.MaxScore = 263;
    int loaded = 0;
    // Added before Load, because the count is checked straight after it with no engine frame
    // between: the fake's answer arrives within the call. The loaded flag must already be set when
    // listeners run.
    r.OnLoaded().AddLambda([&] {
      ++loaded;
      EXPECT_TRUE(r.IsCloudDataLoaded()) << c.name;
    });
    r.Load();
    EXPECT_EQ(loaded, 1) << c.name;
    EXPECT_EQ(r.MaxScore, c.expectBest) << c.name;
    // Seeding means exactly one upload of the local record; a good copy from the account is not
    // sent back.
    EXPECT_EQ(platform->cloudSaves, c.seeded ? 1 : 0) << c.name;
    if (c.seeded) {
      EXPECT_EQ(cloud()["data"], r.ToJson()) << c.name;
    }
    EXPECT_EQ(Log::Messages(LogLevel::Warning).size(), c.warnings) << c.name;
    // Whatever won, the local copy now holds it for the next run.
    EXPECT_EQ(PlayerPrefs::GetString(CloudData::kPrefsKey), r.ToJson()) << c.name;
  }
}

// The window game reads the same local copy: the best label of a relaunched game shows it.
TEST(DesktopRecord, ARelaunchedWindowShowsTheStoredBest) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The process id keeps test runs going on at the same time out of each other's directory, and
  // remove_all clears leftovers from an earlier process with the same id.
  auto dir = std::filesystem::path(::testing::TempDir()) / ("zumbly_desktop_best_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  PlayerPrefs::OpenDataDir(dir);
  PlayerPrefs::SetString(CloudData::kPrefsKey, R"({"DeviceId":"","AdFlag":true,"MaxScore":263,"ClearCount":4,"Review":false})");
  // The record is saved before the store is let go, so the game started below finds it through
  // dataDir, as a relaunch would.
  PlayerPrefs::Save();
  PlayerPrefs::SetStore(nullptr);
  ScreenshotOptions o;
  o.seed = 1;
  // With no drops there is no play that could set a best score, so the label has to come from the
  // stored record.
  o.drops = 0;
  o.dataDir = dir.string();
  std::string best, why;
  // The label's text is copied inside the callback, while the scene is there to be read.
  ASSERT_TRUE(RunScreenshot(o, &why, [&](engine::SdlBackend&, const DesktopScene& scene) { best = scene.maxScoreText->text; }))
      << why;
  EXPECT_EQ(best, "263");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zumbly
