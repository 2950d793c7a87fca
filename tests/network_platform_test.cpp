// The network backend's own parts: the device key file, the durable queue of games to send, the
// player record's merge, and the game going on with this machine's services when no server
// answers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "data/cloud_data.h"
#include "engine/log.h"
#include "services/network_platform.h"

using namespace zumbly;
namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& name) {
  fs::path d = fs::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

mode_t Mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(DeviceKey, MadeOnceForTheOwnerOnlyAndNeverLogged) {
  const fs::path dir = FreshDir("device_key");
  engine::Log::Clear();
  std::string why;
  const std::string key = LoadOrCreateDeviceKey(dir, &why);
  ASSERT_GE(key.size(), 16u) << why;
  EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
  EXPECT_EQ(Mode(dir / "device_key"), 0600u);
  EXPECT_EQ(LoadOrCreateDeviceKey(dir, &why), key);  // the same player next time
  EXPECT_NE(LoadOrCreateDeviceKey(FreshDir("device_key_other"), &why), key);

  // A key file that others may read is narrowed, and keeps its key.
  ::chmod((dir / "device_key").c_str(), 0644);
  EXPECT_EQ(LoadOrCreateDeviceKey(dir, &why), key);
  EXPECT_EQ(Mode(dir / "device_key"), 0600u);

  // An unreadable one is kept aside and replaced.
  std::ofstream(dir / "device_key", std::ios::trunc) << "short\n";
  const std::string fresh = LoadOrCreateDeviceKey(dir, &why);
  EXPECT_GE(fresh.size(), 16u);
  EXPECT_TRUE(fs::exists(dir / "device_key.corrupt-1"));
  for (const std::string& line : engine::Log::Messages(engine::LogLevel::Info)) EXPECT_EQ(line.find(key), std::string::npos);
  for (const std::string& line : engine::Log::Messages(engine::LogLevel::Warning)) {
    EXPECT_EQ(line.find(key), std::string::npos);
    EXPECT_EQ(line.find(fresh), std::string::npos);
  }
  fs::remove_all(dir);
}

TEST(ScoreQueue, KeepsItsGamesAcrossRestarts) {
  const fs::path dir = FreshDir("score_queue");
  const fs::path file = dir / ScoreQueue::kFileName;
  {
    ScoreQueue q(file);
    ASSERT_TRUE(q.Add(120, "alltime", "record one\nwith lines"));
    ASSERT_TRUE(q.Add(7, "challenge", "record two"));
    ASSERT_TRUE(q.Add(9, "alltime", "record three"));
    ASSERT_TRUE(q.Remove(q.Entries()[1].id));
  }
  EXPECT_EQ(Mode(file), 0600u);  // the records are the player's
  ScoreQueue again(file);
  EXPECT_EQ(again.LoadWarning(), "");
  ASSERT_EQ(again.Size(), 2u);
  EXPECT_EQ(again.Entries()[0].score, 120);
  EXPECT_EQ(again.Entries()[0].replay, "record one\nwith lines");
  EXPECT_EQ(again.Entries()[1].cycle, "alltime");
  // Ids are never handed out twice, even after a restart.
  ASSERT_TRUE(again.Add(1, "alltime", "four"));
  EXPECT_GT(again.Entries()[2].id, again.Entries()[1].id);
  fs::remove_all(dir);
}

TEST(ScoreQueue, AnUnreadableFileIsKeptAsideAndTheQueueStartsEmpty) {
  const fs::path dir = FreshDir("score_queue_bad");
  const fs::path file = dir / ScoreQueue::kFileName;
  for (const char* bytes : {"{\"next\":1,\"entries\":[{\"id\":1,\"score\":\"many\"}]}", "not json", "[]"}) {
    std::ofstream(file, std::ios::trunc) << bytes;
    ScoreQueue q(file);
    EXPECT_EQ(q.Size(), 0u) << bytes;
    EXPECT_NE(q.LoadWarning().find("unreadable"), std::string::npos) << bytes;
    EXPECT_FALSE(fs::exists(file)) << bytes;
  }
  EXPECT_TRUE(fs::exists(dir / "score_queue.json.corrupt-3"));
  fs::remove_all(dir);
}

TEST(ScoreQueue, AKillDuringAWriteLeavesTheOldQueueOrTheNew) {
  // A child process adds and removes games as fast as it can and is killed at some moment;
  // every time, the file reads whole and each game in it is one that was added whole.
  const fs::path dir = FreshDir("score_queue_kill");
  const fs::path file = dir / ScoreQueue::kFileName;
  const std::string big(20000, 'r');  // a write of some size, so a kill can land inside one
  for (int round = 0; round < 12; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ScoreQueue q(file);
      for (int64_t i = 0;; ++i) {
        q.Add(i, "alltime", big + std::to_string(i));
        if (q.Size() > 3) q.Remove(q.Entries().front().id);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ScoreQueue q(file);
    ASSERT_EQ(q.LoadWarning(), "") << "round " << round;
    for (const ScoreQueue::Entry& e : q.Entries()) EXPECT_EQ(e.replay, big + std::to_string(e.score)) << "round " << round;
  }
  fs::remove_all(dir);
}

TEST(PlayerRecordMerge, KeepsTheBestOfBoth) {
  auto record = [](int best, int games, bool ad, bool review, const char* device) {
    CloudData d;
    d.SetData({device, ad, best, games, review});
    return d.ToJson();
  };
  struct Case {
    std::string mine, theirs, want;
  };
  const Case cases[] = {
      {record(500, 3, false, false, ""), record(200, 9, true, false, "tab"), record(500, 9, true, false, "tab")},
      {record(10, 1, false, true, "pc"), record(20, 0, false, false, ""), record(20, 1, false, true, "pc")},
      {record(10, 1, false, false, "pc"), "", record(10, 1, false, false, "pc")},  // nothing there yet
      {record(10, 1, false, false, "pc"), "{broken", record(10, 1, false, false, "pc")},
      {"", record(7, 2, false, false, "tab"), record(7, 2, false, false, "tab")},
  };
  for (const Case& c : cases) EXPECT_EQ(MergePlayerRecords(c.mine, c.theirs), c.want) << c.mine << " + " << c.theirs;
}

TEST(NetworkPlatform, WithoutAServerTheGameGoesOnLocallyAndKeepsItsGames) {
  const fs::path dir = FreshDir("network_offline");
  // Port 1: nobody listens there.
  NetworkPlatform::Options o;
  o.url = "http://127.0.0.1:1";
  o.dataDir = dir;
  o.local = LocalPlatform::Open({dir / LocalPlatform::kFileName, {}, {}});
  o.exitGraceSeconds = 0.5;
  std::string why;
  auto net = NetworkPlatform::Create(std::move(o), &why);
  ASSERT_TRUE(net) << why;
  bool answered = false, loggedIn = false;
  net->Login([&](bool ok, const std::string&) {
    answered = true;
    loggedIn = ok;
  });
  // The refused connection answers at once on an idle machine; the deadline is for a loaded one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    net->Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(answered);
  EXPECT_TRUE(loggedIn);  // this machine's services signed in
  EXPECT_FALSE(net->Online());
  net->ReportLeaderboard(net->ScoreLeaderboardId(), 321, nullptr);
  net->SubmitGame(321, "alltime", "the record");
  bool loaded = false;
  LeaderboardData board;
  net->LoadLeaderboard(net->ScoreLeaderboardId(), 10, LeaderboardPosition::TopScores, LeaderboardUpdateCycle::AllTime,
                       [&](bool ok, const LeaderboardData& d) {
                         loaded = ok;
                         board = d;
                       });
  EXPECT_TRUE(loaded);  // answered by this machine at once
  ASSERT_EQ(board.Scores.size(), 1u);
  EXPECT_EQ(board.Scores[0].Value, 321);
  net.reset();
  // The game waits in the data folder for the next start.
  ScoreQueue left(dir / ScoreQueue::kFileName);
  ASSERT_EQ(left.Size(), 1u);
  EXPECT_EQ(left.Entries()[0].replay, "the record");
  fs::remove_all(dir);
}

}  // namespace
