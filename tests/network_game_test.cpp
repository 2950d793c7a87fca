// The game against a real zumbly-server on a loopback port: headless games land on its boards,
// the command line prints them, the daily challenge plays the server's seed, games played while
// the server is down arrive once it is back, and a forged game in the queue is refused by the
// server and dropped by the game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "data/cloud_data.h"
#include "engine/prefs.h"
#include "server_harness.h"
#include "support/run_zumbly.h"
#include "services/network_platform.h"

using namespace zumbly;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using test::Outcome;
using test::Zumbly;

std::vector<Json> Lines(const std::string& text, const char* event = nullptr) {
  std::vector<Json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded()) continue;
    if (!event || (j.contains("event") && j["event"] == event)) out.push_back(j);
  }
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

int BestOf(const std::vector<Json>& gameOvers) {
  int best = 0;
  for (const Json& g : gameOvers) best = std::max(best, g["score"].get<int>());
  return best;
}

// zumbly-server on a port of our choosing, so that it can come back on the same one.
class ServerOnPort {
 public:
  ServerOnPort(const fs::path& data, int port) {
    pid_ = ::fork();
    if (pid_ == 0) {
      int n = ::open("/dev/null", O_RDWR);
      ::dup2(n, 0);
      ::dup2(n, 1);
      ::dup2(n, 2);
      ::execl(ZUMBLY_SERVER_BINARY, ZUMBLY_SERVER_BINARY, "--data", data.c_str(), "--port", std::to_string(port).c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Up in a moment on an idle machine; the deadline is for a loaded one. A server that stopped
    // (the port taken meanwhile) is said at once, not waited for.
    httplib::Client c("127.0.0.1", port);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto r = c.Get("/v1/health"); r && r->status == 200) return;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        ADD_FAILURE() << "zumbly-server stopped before it answered on port " << port;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "zumbly-server did not answer on port " << port << " within a minute";
  }
  ~ServerOnPort() { Kill(SIGTERM); }
  void Kill(int sig) {
    if (pid_ <= 0) return;
    ::kill(pid_, sig);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string Url(int port) { return fmt::format("http://127.0.0.1:{}", port); }

// A zumbly-server of the test's own, its store in the test's folder.
struct OwnServer {
  zharness::TempDir tmp;
  zharness::Server server;
  std::string url;
  explicit OwnServer(const std::string& name)
      : tmp(name), server({"--data", (tmp.path / "server").string()}), url(Url(server.Port())) {}
};

TEST(NetworkGame, HeadlessGamesLandOnTheServersBoards) {
  OwnServer s("net_boards");
  ASSERT_TRUE(s.server.Running());
  const std::string& url = s.url;
  const fs::path data = s.tmp.path / "game";
  // Two runs in one data folder: the second starts from the board the first left.
  std::vector<Json> games;
  for (int run = 0; run < 2; ++run) {
    Outcome o = Zumbly(fmt::format("--headless --games 2 --seed {} --server {} --data-dir {}", 7 + run, url, data.string()));
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Count(o.err, "the game server took the score"), 2) << o.err;
    for (const Json& g : Lines(o.out, "game_over")) games.push_back(g);
  }
  ASSERT_EQ(games.size(), 4u);
  EXPECT_EQ(ScoreQueue(data / ScoreQueue::kFileName).Size(), 0u);  // nothing left waiting
  for (const char* cycle : {"alltime", "daily"}) {
    Outcome board = Zumbly(fmt::format("--leaderboard {} --server {}", cycle, url));
    ASSERT_EQ(board.code, 0) << board.err;
    std::vector<Json> rows = Lines(board.out);
    ASSERT_EQ(rows.size(), 1u) << board.out;  // one player: the best of its games
    EXPECT_EQ(rows[0]["rank"], 1);
    EXPECT_EQ(rows[0]["score"], BestOf(games)) << cycle;
    EXPECT_TRUE(rows[0]["player"].is_string());
  }
  // A board nobody played is empty, and a server that is not there is one line and exit 1.
  Outcome challenge = Zumbly(fmt::format("--leaderboard challenge --server {}", url));
  EXPECT_EQ(challenge.code, 0) << challenge.err;
  EXPECT_EQ(challenge.out, "");
  Outcome none = Zumbly(fmt::format("--leaderboard alltime --server {}", Url(zharness::FreePort())));
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(Count(none.err, "\n"), 1) << none.err;
}

TEST(NetworkGame, TheDailyChallengePlaysTheServersSeed) {
  OwnServer s("net_challenge");
  ASSERT_TRUE(s.server.Running());
  const std::string& url = s.url;
  httplib::Client c = s.server.Client();
  zharness::Response today = zharness::Call(c, "GET", "/v1/challenge");
  ASSERT_EQ(today.status, 200);
  const uint64_t seed = today.body["seed"].get<uint64_t>();

  Outcome o = Zumbly(fmt::format("--headless --daily-challenge --server {} --data-dir {}", url, (s.tmp.path / "game").string()));
  ASSERT_EQ(o.code, 0) << o.err;
  std::vector<Json> start = Lines(o.out, "start"), over = Lines(o.out, "game_over");
  ASSERT_EQ(start.size(), 1u);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(start[0]["seed"].get<uint64_t>(), seed);
  EXPECT_EQ(Count(o.err, "the game server took the score"), 1) << o.err;

  Outcome board = Zumbly(fmt::format("--leaderboard challenge --server {}", url));
  ASSERT_EQ(board.code, 0) << board.err;
  std::vector<Json> rows = Lines(board.out);
  ASSERT_EQ(rows.size(), 1u) << board.out;
  EXPECT_EQ(rows[0]["score"], over[0]["score"]);
  // The challenge's game is not an all-time game.
  EXPECT_EQ(Zumbly(fmt::format("--leaderboard alltime --server {}", url)).out, "");

  // Again in the same folder, whose last game left its next pieces stored: the challenge still
  // faces the day's own pieces (the server takes it), and the run's second game, which does not,
  // is an ordinary all-time game.
  Outcome again =
      Zumbly(fmt::format("--headless --daily-challenge --games 2 --server {} --data-dir {}", url, (s.tmp.path / "game").string()));
  ASSERT_EQ(again.code, 0) << again.err;
  std::vector<Json> overAgain = Lines(again.out, "game_over");
  ASSERT_EQ(overAgain.size(), 2u);
  EXPECT_EQ(overAgain[0]["score"], over[0]["score"]);  // the same pieces and the same bot: the same game
  EXPECT_EQ(Count(again.err, "the game server took the score"), 2) << again.err;
  EXPECT_EQ(Lines(Zumbly(fmt::format("--leaderboard challenge --server {}", url)).out).size(), 1u);
  std::vector<Json> allTime = Lines(Zumbly(fmt::format("--leaderboard alltime --server {}", url)).out);
  ASSERT_EQ(allTime.size(), 1u);
  EXPECT_EQ(allTime[0]["score"], overAgain[1]["score"]);

  // A folder whose last game was left above the line: that game starts over, and the new one
  // faces the pieces it named, not the day's. The server takes it as an all-time game.
  const fs::path above = s.tmp.path / "above";
  engine::PlayerPrefs::OpenDataDir(above);
  engine::PlayerPrefs::SetString(
      "GameData",
      R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":0,"PositionX":0,"PositionY":4.9,"PositionZ":0,"RotationX":0,"RotationY":0,"RotationZ":0}],"Score":50})");
  engine::PlayerPrefs::Save();
  engine::PlayerPrefs::SetStore(nullptr);
  Outcome restarted = Zumbly(fmt::format("--headless --daily-challenge --server {} --data-dir {}", url, above.string()));
  ASSERT_EQ(restarted.code, 0) << restarted.err;
  std::vector<Json> overRestarted = Lines(restarted.out, "game_over");
  ASSERT_EQ(overRestarted.size(), 1u);
  EXPECT_EQ(Count(restarted.err, "the game server took the score"), 1) << restarted.err;
  EXPECT_EQ(Lines(Zumbly(fmt::format("--leaderboard challenge --server {}", url)).out).size(), 1u);
  allTime = Lines(Zumbly(fmt::format("--leaderboard alltime --server {}", url)).out);
  ASSERT_EQ(allTime.size(), 2u);
  EXPECT_TRUE(allTime[0]["score"] == overRestarted[0]["score"] || allTime[1]["score"] == overRestarted[0]["score"]);

  // Without the server: one line in the player's terms says so, the log keeps the transport's
  // own reason, and a normal game is played.
  Outcome offline = Zumbly(fmt::format("--headless --daily-challenge --server {}", Url(zharness::FreePort())));
  EXPECT_EQ(offline.code, 0) << offline.err;
  EXPECT_EQ(Count(offline.err, "zumbly: " + DailyChallengeOfflineLine(false) + "\n"), 1) << offline.err;
  EXPECT_EQ(Count(offline.err, "[warning] the daily challenge did not load from"), 1) << offline.err;
  EXPECT_EQ(Lines(offline.out, "game_over").size(), 1u);
}

TEST(NetworkGame, GamesPlayedWhileTheServerIsDownArriveWhenItIsBack) {
  zharness::TempDir tmp("net_down");
  const int port = zharness::FreePort();
  const std::string url = Url(port);
  const fs::path data = tmp.path / "game";
  std::vector<Json> games;
  int taken = 0;
  {
    // Signed in, then the server dies under the run: the games wait in the queue.
    auto server = std::make_unique<ServerOnPort>(tmp.path / "server", port);
    std::FILE* run = ::popen(fmt::format("{} --headless --games 4 --seed 21 --server {} --data-dir {} 2>{}", ZUMBLY_BINARY,
                                         url, data.string(), (tmp.path / "first.err").string())
                                 .c_str(),
                             "r");
    ASSERT_NE(run, nullptr);
    std::string out;
    char buf[4096];
    bool killed = false;
    while (std::fgets(buf, sizeof buf, run)) {
      out += buf;
      if (!killed && std::string(buf).find("\"start\"") != std::string::npos) {
        server->Kill(SIGKILL);
        killed = true;
      }
    }
    ASSERT_EQ(::pclose(run), 0);
    games = Lines(out, "game_over");
    taken += Count(zharness::ReadFile(tmp.path / "first.err"), "the game server took the score");
  }
  ASSERT_EQ(games.size(), 4u);
  ASSERT_LT(taken, 4) << "the server went too late to miss a game";
  ScoreQueue waiting(data / ScoreQueue::kFileName);
  EXPECT_EQ(static_cast<int>(waiting.Size()), 4 - taken);

  // Back on the same port with the same store: the next start sends what waited.
  ServerOnPort back(tmp.path / "server", port);
  Outcome next = Zumbly(fmt::format("--headless --games 1 --seed 22 --server {} --data-dir {}", url, data.string()));
  ASSERT_EQ(next.code, 0) << next.err;
  EXPECT_EQ(Count(next.err, "the game server took the score"), 4 - taken + 1) << next.err;
  EXPECT_EQ(Count(next.err, "refused"), 0) << next.err;
  for (const Json& g : Lines(next.out, "game_over")) games.push_back(g);
  EXPECT_EQ(ScoreQueue(data / ScoreQueue::kFileName).Size(), 0u);
  Outcome board = Zumbly(fmt::format("--leaderboard alltime --server {}", url));
  std::vector<Json> rows = Lines(board.out);
  ASSERT_EQ(rows.size(), 1u) << board.out << board.err;
  EXPECT_EQ(rows[0]["score"], BestOf(games));
}

// While the game runs, games the server did not take are tried again on the retry interval, with
// no new game and no restart to set them off: with a short interval the game arrives once the
// server is up; with the usual long one it is still waiting a moment later.
TEST(NetworkGame, UnsentGamesAreTriedAgainOnTheRetryInterval) {
  const zharness::Game& game = zharness::RecordedGame(5);
  struct Case {
    double retrySeconds;
    bool arrives;
  };
  for (const Case& c : {Case{0.2, true}, Case{3600, false}}) {
    SCOPED_TRACE(fmt::format("every {} s", c.retrySeconds));
    zharness::TempDir tmp("net_retry");
    const fs::path data = tmp.path / "game";
    fs::create_directories(data);
    const int port = zharness::FreePort();
    NetworkPlatform::Options o;
    o.url = Url(port);
    o.dataDir = data;
    o.local = LocalPlatform::Open({data / LocalPlatform::kFileName, {}, {}});
    o.retrySeconds = c.retrySeconds;
    o.exitGraceSeconds = 0;
    std::string why;
    auto net = NetworkPlatform::Create(std::move(o), &why);
    ASSERT_TRUE(net) << why;
    net->SubmitGame(game.score, "alltime", game.record);  // sent at once, to nobody
    auto waitFor = [&net](double seconds) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
      while (net->QueuedGames() > 0 && std::chrono::steady_clock::now() < until) {
        net->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    };
    waitFor(0.5);
    ASSERT_EQ(net->QueuedGames(), 1u);
    ServerOnPort server(tmp.path / "server", port);
    // On an idle machine the short interval sends it within a fraction of a second; the long
    // wait is for a loaded one. The long interval is given as long as the short one needs.
    waitFor(c.arrives ? 60 : 2);
    EXPECT_EQ(net->QueuedGames(), c.arrives ? 0u : 1u);
    httplib::Client client("127.0.0.1", port);
    zharness::Response board = zharness::Call(client, "GET", "/v1/boards/alltime/top?n=10");
    ASSERT_EQ(board.status, 200) << board.raw;
    ASSERT_EQ(board.body["entries"].size(), c.arrives ? 1u : 0u) << board.raw;
    if (c.arrives) {
      EXPECT_EQ(board.body["entries"][0]["score"], game.score);
    }
    net.reset();
  }
}

TEST(NetworkGame, AForgedGameInTheQueueIsRefusedAndDropped) {
  OwnServer s("net_forged");
  ASSERT_TRUE(s.server.Running());
  const std::string& url = s.url;
  const fs::path data = s.tmp.path / "game";
  fs::create_directories(data);
  // A real record with a score it never made, and a record that is not one.
  const zharness::Game& real = zharness::RecordedGame(5);
  {
    ScoreQueue q(data / ScoreQueue::kFileName);
    ASSERT_TRUE(q.Add(real.score + 100000, "alltime", real.record));
    ASSERT_TRUE(q.Add(50, "alltime", "zumbly-replay 2\nnothing else\n"));
  }
  Outcome o = Zumbly(fmt::format("--headless --games 1 --seed 3 --server {} --data-dir {}", url, data.string()));
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(Count(o.err, "refused the score"), 2) << o.err;
  EXPECT_EQ(Count(o.err, "the game server took the score"), 1) << o.err;  // the honest game of this run
  EXPECT_EQ(ScoreQueue(data / ScoreQueue::kFileName).Size(), 0u);  // dropped, not tried forever
  Outcome board = Zumbly(fmt::format("--leaderboard alltime --server {}", url));
  std::vector<Json> rows = Lines(board.out);
  ASSERT_EQ(rows.size(), 1u) << board.out;
  EXPECT_EQ(rows[0]["score"], Lines(o.out, "game_over").at(0)["score"]);
}

// Two devices of one player (one device key) save the player record over each other.
TEST(NetworkGame, APlayerRecordSavedOnTwoDevicesKeepsTheBestOfBoth) {
  zharness::TempDir tmp("net_slots");
  zharness::Server server({"--data", (tmp.path / "server").string()});
  ASSERT_TRUE(server.Running());
  const fs::path dirs[2] = {tmp.path / "phone", tmp.path / "tablet"};
  fs::create_directories(dirs[0]);
  fs::create_directories(dirs[1]);
  std::string why;
  const std::string key = LoadOrCreateDeviceKey(dirs[0], &why);
  fs::copy_file(dirs[0] / "device_key", dirs[1] / "device_key");
  std::unique_ptr<NetworkPlatform> device[2];
  for (int i = 0; i < 2; ++i) {
    NetworkPlatform::Options o;
    o.url = Url(server.Port());
    o.dataDir = dirs[i];
    o.local = LocalPlatform::Open({dirs[i] / LocalPlatform::kFileName, {}, {}});
    device[i] = NetworkPlatform::Create(std::move(o), &why);
    ASSERT_TRUE(device[i]) << why;
  }
  auto wait = [&](bool& done) {
    for (int i = 0; i < 1000 && !done; ++i) {
      device[0]->Poll();
      device[1]->Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done;
  };
  for (auto& d : device) {
    bool in = false;
    d->Login([&](bool, const std::string&) { in = true; });
    ASSERT_TRUE(wait(in));
    ASSERT_TRUE(d->Online());
  }
  EXPECT_EQ(device[0]->ServerPlayerId(), device[1]->ServerPlayerId());
  // Both read the empty slot, then each saves its own record.
  for (auto& d : device) {
    bool loaded = false;
    d->LoadCloud(CloudData::kCloudKey, [&](bool ok, const std::string&) { loaded = ok; });
    ASSERT_TRUE(wait(loaded));
  }
  auto record = [](int best, int games) {
    CloudData d;
    d.SetData({"", false, best, games, false});
    return d.ToJson();
  };
  bool saved = false;
  device[0]->SaveCloud(CloudData::kCloudKey, record(500, 3), [&](bool ok) { saved = ok; });
  ASSERT_TRUE(wait(saved));
  saved = false;
  device[1]->SaveCloud(CloudData::kCloudKey, record(200, 9), [&](bool ok) { saved = ok; });  // behind: 409, merged
  ASSERT_TRUE(wait(saved));
  // What the server holds now, read as a third device would.
  httplib::Client c = server.Client();
  zharness::Signed me = zharness::SignIn(c, key);
  zharness::Response slot = zharness::Call(c, "GET", "/v1/slots/data", "", me.token);
  ASSERT_EQ(slot.status, 200) << slot.raw;
  EXPECT_EQ(slot.body["data"], record(500, 9));
  EXPECT_EQ(slot.body["version"], 2);
}

}  // namespace
