// A board left with a piece above the line (outside the last chance) starts over at the next
// start, and the game it held counts as lost: on the real board headless, with its data folder,
// its services store and the services built first as in the game. The best score, the finished
// games and this machine's leaderboard gain it once, however often the game starts again, and a
// recording that a kill cut short is finished once at the next start.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/ad_content.h"
#include "content/headless_game.h"
#include "content/ingame_scene.h"
#include "data/cloud_data.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/deadline.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/saved_board.h"
#include "presentation/timeline.h"
#include "services/local_platform.h"
#include "support/ingame_fixture.h"
#include "support/scratch_dir.h"
#include "ui/popup.h"
#include "ui/popup_last_chance.h"

namespace zumbly {
namespace {

// One start of the game on the data folder.
struct Start {
  HeadlessPopups popups;
  testing::InGameFixture f;
  int ended = 0;  // the game-over path's own event
  engine::Subscription endedSub;

  Start(const std::filesystem::path& dir, HouseAdFill fill, const std::function<void(GameAssets&)>& before = {})
      : f(
            3,
            [this, fill] {
              popups = BuildHeadlessPopups();
              testing::BuildQuickHouseAds(fill);
            },
            [this, &dir, before] {
              engine::PlayerPrefs::OpenDataDir(dir);
              if (before) before(f.assets);
              BuildServices(f.assets);
            }) {
    endedSub = f.gm->OnGameEnded().SubscribeLambda([this] { ++ended; });
  }
  GameManager* gm() { return f.gm; }
  void Seconds(float s) { f.Seconds(s); }
  Fruit* Piece(FruitKind kind) { return f.PieceOfKind(kind); }
  CloudDataFormat StoredRecord() const {
    CloudDataFormat r;
    EXPECT_TRUE(CloudData::FromJson(engine::PlayerPrefs::GetString(CloudData::kPrefsKey, ""), r));
    return r;
  }
};

// Every score this machine's leaderboard was given, from its store on disk.
std::vector<int64_t> ReportedScores(const std::filesystem::path& dir) {
  std::vector<int64_t> out;
  sqlite3* db = nullptr;
  const std::string path = (dir / LocalPlatform::kFileName).string();
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT score FROM scores ORDER BY rowid", -1, &q, nullptr) == SQLITE_OK)
      while (sqlite3_step(q) == SQLITE_ROW) out.push_back(sqlite3_column_int64(q, 0));
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return out;
}

// A piece whose top is above the line, held there.
Fruit* FloatAboveTheLine(Start& s, FruitKind kind) {
  Fruit* f = s.gm()->CreateFruit(kind, {0.5f, 0, 0}, {0, 0, 0});
  if (!f) return nullptr;
  f->transform()->SetLocalPosition({0.5f, s.f.scene.deadline->DeadlineY() + f->transform()->localScale().y + 0.3f, 0});
  f->Rigid()->SetGravityScale(0.0f);
  return f;
}

enum class Moment { InTheGrace, AfterAFailedAd, AtThePick };

// A game of 1234 points over a record of best 300 and 4 finished games, its Six floating above
// the line, taken to `moment` and left as the window's close leaves it.
void PlayAndLeave(const std::filesystem::path& dir, Moment moment) {
  Start s(dir, moment == Moment::AfterAFailedAd ? HouseAdFill::Empty : HouseAdFill::Fill, [](GameAssets& a) {
    a.cloudData.MaxScore = 300;
    a.cloudData.ClearCount = 4;
    a.cloudData.SaveStaged();
    engine::PlayerPrefs::Save();
  });
  s.f.assets.score.SetValue(1234);
  Fruit* six = FloatAboveTheLine(s, FruitKind::Six);
  ASSERT_NE(six, nullptr);
  s.Seconds(1.5f);
  // Red, a second and a half into its three: the game is not lost yet.
  ASSERT_TRUE(six->DeadlineFlag());
  ASSERT_FALSE(s.popups.lastChance->IsOpen());
  if (moment != Moment::InTheGrace) {
    s.Seconds(2.0f);
    ASSERT_TRUE(s.popups.lastChance->IsOpen());
    s.Seconds(1.1f);  // the popup's first second takes no answer
    s.popups.lastChance->continueButton->Press();
    if (moment == Moment::AfterAFailedAd) {
      for (int i = 0; i < 300 && !s.popups.networkStatus->IsOpen(); ++i) s.f.Frames(1);
      ASSERT_TRUE(s.popups.networkStatus->IsOpen());  // the ad failed; the board plays on
      ASSERT_FALSE(s.gm()->LastChanceSequenceFlag());
    } else {
      for (int i = 0; i < 300 && !s.gm()->DuringLastChance(); ++i) s.f.Frames(1);
      ASSERT_TRUE(s.gm()->DuringLastChance());
    }
  }
  ASSERT_EQ(s.ended, 0);
  s.f.engine.SendApplicationQuit();
}

TEST(RestartAboveTheLine, TheGameLeftAboveTheLineCountsOnceAsLost) {
  for (const Moment m : {Moment::InTheGrace, Moment::AfterAFailedAd, Moment::AtThePick}) {
    SCOPED_TRACE("moment " + std::to_string(static_cast<int>(m)));
    test::ScratchDir dir;
    PlayAndLeave(dir.path(), m);
    if (::testing::Test::HasFatalFailure()) return;
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      {
        Start again(dir.path(), HouseAdFill::Fill);
        const CloudDataFormat r = again.StoredRecord();
        EXPECT_EQ(again.ended, 0);  // no game-over sequence, nor its screen
        EXPECT_FALSE(again.gm()->gameoverTimeline->playing());
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(GameManager::kEndingGameKey));
        if (m == Moment::AtThePick) {
          // The last chance is taken up where it was left; the game is not over.
          EXPECT_TRUE(again.gm()->DuringLastChance());
          EXPECT_EQ(again.f.assets.score.Value(), 1234);
          EXPECT_NE(again.Piece(FruitKind::Six), nullptr);
          EXPECT_EQ(r.MaxScore, 300);
          EXPECT_EQ(r.ClearCount, 4);
        } else {
          EXPECT_EQ(again.f.assets.score.Value(), 0);
          EXPECT_EQ(again.Piece(FruitKind::Six), nullptr);
          EXPECT_FALSE(again.gm()->IsLastChanceUsed());
          EXPECT_EQ(again.f.assets.cloudData.MaxScore, 1234);
          EXPECT_EQ(r.MaxScore, 1234);
          EXPECT_EQ(r.ClearCount, 5);
          EXPECT_TRUE(r.AdFlag);
        }
        again.f.engine.SendApplicationQuit();
      }
      EXPECT_EQ(ReportedScores(dir.path()), m == Moment::AtThePick ? std::vector<int64_t>{} : std::vector<int64_t>{1234});
    }
  }
}

TEST(RestartAboveTheLine, ABestAboveTheLostScoreStaysAndTheScoreStillReachesTheLeaderboard) {
  test::ScratchDir dir;
  {
    Start s(dir.path(), HouseAdFill::Fill, [](GameAssets& a) {
      a.cloudData.MaxScore = 5000;
      a.cloudData.SaveStaged();
      engine::PlayerPrefs::Save();
    });
    s.f.assets.score.SetValue(70);
    ASSERT_NE(FloatAboveTheLine(s, FruitKind::One), nullptr);
    s.f.engine.SendApplicationQuit();
  }
  {
    Start again(dir.path(), HouseAdFill::Fill);
    EXPECT_EQ(again.StoredRecord().MaxScore, 5000);
    EXPECT_EQ(again.StoredRecord().ClearCount, 1);
  }
  EXPECT_EQ(ReportedScores(dir.path()), std::vector<int64_t>{70});
}

// A kill after the game was marked as being recorded, before the local record was committed:
// the board is still the one above the line, and the cloud copy may hold the game already or
// not. The next start finishes the recording once and does not count the board's game again.
TEST(RestartAboveTheLine, ARecordingCutShortByAKillIsFinishedOnce) {
  for (const bool cloudHasIt : {false, true}) {
    SCOPED_TRACE(cloudHasIt ? "the cloud copy has the game" : "the cloud copy does not");
    test::ScratchDir dir;
    PlayAndLeave(dir.path(), Moment::InTheGrace);
    if (::testing::Test::HasFatalFailure()) return;
    {
      engine::PlayerPrefs::OpenDataDir(dir.path());
      engine::PlayerPrefs::SetString(GameManager::kEndingGameKey, R"({"Score":1234,"ClearCount":5})");
      engine::PlayerPrefs::Save();
      engine::PlayerPrefs::SetStore(nullptr);
      if (cloudHasIt) {
        auto local = LocalPlatform::Open({dir.path() / LocalPlatform::kFileName, "", {}});
        local->Login(nullptr);
        local->SaveCloud(CloudData::kCloudKey, R"({"DeviceId":"","AdFlag":true,"MaxScore":1234,"ClearCount":5,"Review":false})",
                         nullptr);
      }
    }
    for (int start = 1; start <= 2; ++start) {
      {
        Start again(dir.path(), HouseAdFill::Fill);
        EXPECT_EQ(again.StoredRecord().MaxScore, 1234);
        EXPECT_EQ(again.StoredRecord().ClearCount, 5);
        EXPECT_EQ(again.Piece(FruitKind::Six), nullptr);
        EXPECT_EQ(again.f.assets.score.Value(), 0);
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(GameManager::kEndingGameKey));
        again.f.engine.SendApplicationQuit();
      }
      EXPECT_EQ(ReportedScores(dir.path()), std::vector<int64_t>{1234}) << "start " << start;
    }
  }
}

// The data folder's preferences, dying as a kill would at the commit that takes a game's mark
// away: every commit before it, and the leaderboard's, is on disk; that one never is.
class DiesAtTheMarksLastCommit : public engine::PrefsStore {
 public:
  static constexpr int kDied = 42;
  explicit DiesAtTheMarksLastCommit(std::unique_ptr<engine::PrefsStore> file) : file_(std::move(file)) {}
  std::optional<engine::PrefValue> Read(std::string_view key) override { return file_->Read(key); }
  void Write(std::string_view key, const engine::PrefValue& value) override { file_->Write(key, value); }
  void Erase(std::string_view key) override {
    if (key == GameManager::kEndingGameKey && file_->Read(key)) ending_ = true;
    file_->Erase(key);
  }
  void EraseAll() override { file_->EraseAll(); }
  void Flush() override {
    if (ending_) std::_Exit(kDied);
    file_->Flush();
  }

 private:
  std::unique_ptr<engine::PrefsStore> file_;
  bool ending_ = false;
};

TEST(RestartAboveTheLine, AKillAfterTheLeaderboardStoredTheGameAddsNoSecondScore) {
  test::ScratchDir dir;
  PlayAndLeave(dir.path(), Moment::InTheGrace);
  if (::testing::Test::HasFatalFailure()) return;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Start dies(dir.path(), HouseAdFill::Fill, [&dir](GameAssets&) {
      engine::PlayerPrefs::SetStore(
          std::make_unique<DiesAtTheMarksLastCommit>(engine::SqlitePrefsStore::Open(dir.path() / engine::PlayerPrefs::kFileName)),
          dir.path());
    });
    std::_Exit(1);  // the recording never came to its last commit
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == DiesAtTheMarksLastCommit::kDied) << "status " << status;
  ASSERT_EQ(ReportedScores(dir.path()), std::vector<int64_t>{1234});
  engine::PlayerPrefs::OpenDataDir(dir.path());
  ASSERT_TRUE(engine::PlayerPrefs::HasKey(GameManager::kEndingGameKey));
  engine::PlayerPrefs::SetStore(nullptr);
  for (int start = 1; start <= 2; ++start) {
    {
      Start again(dir.path(), HouseAdFill::Fill);
      EXPECT_EQ(again.StoredRecord().MaxScore, 1234);
      EXPECT_EQ(again.StoredRecord().ClearCount, 5);
      EXPECT_FALSE(engine::PlayerPrefs::HasKey(GameManager::kEndingGameKey));
      again.f.engine.SendApplicationQuit();
    }
    EXPECT_EQ(ReportedScores(dir.path()), std::vector<int64_t>{1234}) << "start " << start;
  }
}

TEST(RestartAboveTheLine, AnUnreadableMarkIsDroppedAndTheBoardReadAsItStands) {
  for (const char* mark : {"{", R"({"Score":"many","ClearCount":5})", R"({"Score":12,"ClearCount":-3})", "[]"}) {
    SCOPED_TRACE(mark);
    test::ScratchDir dir;
    engine::PlayerPrefs::OpenDataDir(dir.path());
    engine::PlayerPrefs::SetString(GameManager::kEndingGameKey, mark);
    engine::PlayerPrefs::Save();
    engine::PlayerPrefs::SetStore(nullptr);
    engine::Log::Clear();
    Start s(dir.path(), HouseAdFill::Fill);
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "it is dropped"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(GameManager::kEndingGameKey));
    EXPECT_EQ(s.StoredRecord().ClearCount, 0);
    EXPECT_EQ(s.f.assets.cloudData.ClearCount, 0);
  }
}

}  // namespace
}  // namespace zumbly
