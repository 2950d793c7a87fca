// zumbly-server as the game meets it: real server processes on free loopback ports, over the
// SQLite store and over a private redis-server, fed records of real games played by the game's
// headless mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <cstdio>
#include <filesystem>

#include "content/replay_record.h"
#include "server_harness.h"

using namespace zharness;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Games short enough to keep the tests quick, long enough to score.
constexpr uint64_t kSeeds[] = {5, 8, 13};

std::string Key(const std::string& who) { return "device-" + who + "-0123456789"; }

json Submit(int score, const std::string& record, const std::string& cycle = "alltime") {
  return {{"score", score}, {"cycle", cycle}, {"replay", record}};
}

class ServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>("server_" + GetParam());
    if (GetParam() == "redis") {
      if (!Redis::Available()) GTEST_SKIP() << "redis-server is not installed; the Redis store is not tested";
      redis_ = std::make_unique<Redis>(dir_->path);
      ASSERT_TRUE(redis_->Running());
    }
  }
  std::vector<std::string> StoreArgs() const {
    std::vector<std::string> a{"--data", (dir_->path / "data").string()};
    if (redis_) {
      a.push_back("--store");
      a.push_back(redis_->Url());
    }
    return a;
  }
  std::unique_ptr<Server> Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> a = StoreArgs();
    a.insert(a.end(), extra.begin(), extra.end());
    auto s = std::make_unique<Server>(a);
    EXPECT_TRUE(s->Running()) << "the server did not start: " << s->Log();
    return s;
  }
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<Redis> redis_;
};

TEST_P(ServerTest, SignInAndNames) {
  auto server = Start();
  ASSERT_TRUE(server->Running());
  httplib::Client c = server->Client();
  Signed a = SignIn(c, Key("ann"));
  Signed again = SignIn(c, Key("ann"));
  Signed b = SignIn(c, Key("bob"));
  EXPECT_EQ(a.id, again.id);
  EXPECT_NE(a.token, again.token);
  EXPECT_NE(a.id, b.id);
  EXPECT_GE(a.token.size(), 32u);  // at least 128 bits
  for (const std::string& bad : {std::string("short"), std::string(129, 'k'), std::string("has space in it 123"), std::string("ünïcode-device-key")})
    EXPECT_EQ(CallJson(c, "POST", "/v1/signin", json{{"device_key", bad}}).status, 400) << bad;

  // Both tokens of the device work; names are checked.
  struct NameCase {
    std::string name;
    int status;
  };
  const NameCase cases[] = {
      {"Ann", 200},
      {"Zoë Ünal-Smith 2.0", 200},
      {"名前テスト", 200},
      {"x", 200},
      {std::string(24, 'a'), 200},
      {"", 400},
      {std::string(25, 'a'), 400},
      {" Ann", 400},
      {"Ann ", 400},
      {"Ann\tB", 400},
      {"Ann\x7f", 400},
      {"evil\u202Ename", 400},  // turns the text around
      {"zero\u200Bwidth", 400},
      {"<script>", 400},
      {"Robert'); DROP TABLE players;--", 400},
  };
  for (const NameCase& n : cases) {
    Response r = CallJson(c, "PUT", "/v1/me/name", json{{"name", n.name}}, again.token);
    EXPECT_EQ(r.status, n.status) << n.name << ": " << r.raw;
    if (n.status == 400) {
      EXPECT_EQ(r.body["error"], "bad_request");
      EXPECT_TRUE(r.body["message"].is_string());
    }
  }
  // Invalid UTF-8 cannot even be sent as a JSON string, so send the bytes as they are.
  EXPECT_EQ(Call(c, "PUT", "/v1/me/name", std::string("{\"name\":\"A\xc0\xaf" "B\"}"), a.token).status, 400);
  ASSERT_EQ(CallJson(c, "PUT", "/v1/me/name", json{{"name", "Ann"}}, a.token).status, 200);

  Response players = Call(c, "GET", "/v1/players?ids=" + a.id + ",nobody," + b.id);
  ASSERT_EQ(players.status, 200);
  ASSERT_EQ(players.body["players"].size(), 2u);
  EXPECT_EQ(players.body["players"][0]["name"], "Ann");
  EXPECT_EQ(players.body["players"][1]["player_id"], b.id);
  std::string many;
  for (int i = 0; i < 101; ++i) many += (i ? "," : "") + std::to_string(i);
  EXPECT_EQ(Call(c, "GET", "/v1/players?ids=" + many).status, 400);

  // Without a token, or with one the server never gave, nothing is changed.
  EXPECT_EQ(CallJson(c, "PUT", "/v1/me/name", json{{"name", "Mallory"}}).status, 401);
  EXPECT_EQ(CallJson(c, "PUT", "/v1/me/name", json{{"name", "Mallory"}}, std::string(64, 'f')).status, 401);
  // The token never reaches the log.
  EXPECT_EQ(server->Log().find(a.token), std::string::npos);
}

TEST_P(ServerTest, ScoresAreReplayedBoardsRankThem) {
  auto server = Start();
  ASSERT_TRUE(server->Running());
  httplib::Client c = server->Client();
  const Game& g1 = RecordedGame(kSeeds[0]);
  const Game& g2 = RecordedGame(kSeeds[1]);
  ASSERT_NE(g1.score, g2.score);
  const Game& high = g1.score > g2.score ? g1 : g2;
  const Game& low = g1.score > g2.score ? g2 : g1;
  Signed ann = SignIn(c, Key("ann")), bob = SignIn(c, Key("bob")), cat = SignIn(c, Key("cat"));
  ASSERT_EQ(CallJson(c, "PUT", "/v1/me/name", json{{"name", "Ann"}}, ann.token).status, 200);

  // A claimed score the replay does not give, and records that were changed, are refused.
  Response forged = CallJson(c, "POST", "/v1/scores", Submit(low.score + 10, low.record), ann.token);
  EXPECT_EQ(forged.status, 422);
  EXPECT_EQ(forged.body["error"], "rejected");
  EXPECT_NE(forged.body["message"].get<std::string>().find(std::to_string(low.score)), std::string::npos) << forged.raw;
  std::string flipped = low.record;
  flipped[flipped.size() / 2] ^= 1;
  zumbly::ReplayRecord moved;
  std::string why;
  ASSERT_TRUE(zumbly::ParseReplay(low.record, &moved, &why)) << why;
  for (zumbly::ReplayInput& in : moved.inputs) in.input.pos.x = 0;  // a well-formed record of another game
  struct Bad {
    const char* name;
    std::string record;
    const char* said;
  };
  const Bad bad[] = {
      {"flipped", flipped, "checksum"},
      {"truncated", low.record.substr(0, low.record.size() / 2), "truncated"},
      {"not a record", "hello", "not a replay record"},
      {"other game", zumbly::FormatReplay(moved), ""},
  };
  for (const Bad& b : bad) {
    Response r = CallJson(c, "POST", "/v1/scores", Submit(low.score, b.record), ann.token);
    EXPECT_EQ(r.status, 422) << b.name << ": " << r.raw;
    EXPECT_NE(r.body.value("message", "").find(b.said), std::string::npos) << b.name << ": " << r.raw;
  }
  EXPECT_EQ(Call(c, "GET", "/v1/boards/alltime/top").body["player_count"], 0);

  // Accepted: ann and bob tie on the low game (ann first, she was earlier), cat leads.
  for (const Signed* who : {&ann, &bob}) {
    Response r = CallJson(c, "POST", "/v1/scores", Submit(low.score, low.record), who->token);
    ASSERT_EQ(r.status, 201) << r.raw;
    EXPECT_EQ(r.body["replayed_score"], low.score);
  }
  ASSERT_EQ(CallJson(c, "POST", "/v1/scores", Submit(high.score, high.record), cat.token).status, 201);
  // A worse game later keeps the best.
  ASSERT_EQ(CallJson(c, "POST", "/v1/scores", Submit(low.score, low.record), cat.token).status, 201);
  for (const char* cycle : {"daily", "alltime"}) {
    Response top = Call(c, "GET", fmt::format("/v1/boards/{}/top?n=10", cycle));
    ASSERT_EQ(top.status, 200) << top.raw;
    EXPECT_EQ(top.body["cycle"], cycle);
    EXPECT_EQ(top.body["player_count"], 3);
    const json& e = top.body["entries"];
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]["player_id"], cat.id);
    EXPECT_EQ(e[0]["rank"], 1);
    EXPECT_EQ(e[0]["score"], high.score);
    EXPECT_EQ(e[1]["player_id"], ann.id);
    EXPECT_EQ(e[1]["name"], "Ann");
    EXPECT_EQ(e[1]["rank"], 2);
    EXPECT_EQ(e[2]["player_id"], bob.id);
    EXPECT_EQ(e[2]["rank"], 2);
  }
  Response around = Call(c, "GET", "/v1/boards/alltime/around/" + bob.id + "?n=2");
  ASSERT_EQ(around.status, 200);
  ASSERT_EQ(around.body["entries"].size(), 2u);
  EXPECT_EQ(around.body["entries"][0]["player_id"], ann.id);
  EXPECT_EQ(around.body["entries"][1]["player_id"], bob.id);
  EXPECT_EQ(Call(c, "GET", "/v1/boards/alltime/around/nobody").body["entries"].size(), 0u);
  EXPECT_EQ(Call(c, "GET", "/v1/boards/daily/top?n=0").status, 400);
  EXPECT_EQ(Call(c, "GET", "/v1/boards/daily/top?n=101").status, 400);
  EXPECT_EQ(Call(c, "GET", "/v1/boards/weekly/top").status, 404);
  // Nothing was reported for the challenge.
  EXPECT_EQ(Call(c, "GET", "/v1/boards/challenge/top").body["player_count"], 0);
}

TEST_P(ServerTest, AnOlderRecordIsStillTaken) {
  // A version-2 record (a whole run up to its game) from the build before, as a client's queue of
  // unsent scores may still hold one: replayed as it was recorded, its score is taken.
  auto server = Start();
  ASSERT_TRUE(server->Running());
  httplib::Client c = server->Client();
  const std::string record = ReadFile(fs::path(ZUMBLY_SOURCE_DIR) / "tests/fixtures/replay/v2_random_seed8_game2.zrec");
  const json want = json::parse(ReadFile(fs::path(ZUMBLY_SOURCE_DIR) / "tests/fixtures/replay/v2_random_seed8_game2.want"));
  Signed ann = SignIn(c, Key("ann"));
  Response r = CallJson(c, "POST", "/v1/scores", Submit(want["score"].get<int>(), record), ann.token);
  ASSERT_EQ(r.status, 201) << r.raw;
  EXPECT_EQ(r.body["replayed_score"], want["score"]);
  // Not a challenge game though: it is the second game of its run.
  Response ch = CallJson(c, "POST", "/v1/scores", Submit(want["score"].get<int>(), record, "challenge"), ann.token);
  EXPECT_EQ(ch.status, 422) << ch.raw;
}

TEST_P(ServerTest, TheDailyChallengeTakesOnlyItsSeed) {
  auto server = Start();
  ASSERT_TRUE(server->Running());
  httplib::Client c = server->Client();
  Response ch = Call(c, "GET", "/v1/challenge");
  ASSERT_EQ(ch.status, 200);
  const uint64_t seed = ch.body["seed"];
  EXPECT_LT(seed, uint64_t{1} << 53);
  EXPECT_EQ(Call(c, "GET", "/v1/challenge").body, ch.body);  // the same for everyone all day
  const Game& other = RecordedGame(kSeeds[0]);
  const Game& today = RecordedGame(seed);
  Signed ann = SignIn(c, Key("ann"));
  Response wrong = CallJson(c, "POST", "/v1/scores", Submit(other.score, other.record, "challenge"), ann.token);
  EXPECT_EQ(wrong.status, 422) << wrong.raw;
  EXPECT_NE(wrong.raw.find("challenge seed"), std::string::npos) << wrong.raw;
  Response right = CallJson(c, "POST", "/v1/scores", Submit(today.score, today.record, "challenge"), ann.token);
  ASSERT_EQ(right.status, 201) << right.raw;
  Response board = Call(c, "GET", "/v1/boards/challenge/top");
  ASSERT_EQ(board.body["entries"].size(), 1u);
  EXPECT_EQ(board.body["entries"][0]["score"], today.score);
  EXPECT_EQ(board.body["day"], ch.body["day"]);
  // A challenge game lands on its own board only.
  EXPECT_EQ(Call(c, "GET", "/v1/boards/daily/top").body["player_count"], 0);
  EXPECT_EQ(CallJson(c, "POST", "/v1/scores", Submit(1, today.record, "weekly"), ann.token).status, 400);

  // Honest records of games on the day's seed that did not face the day's pieces: a later game of
  // a run (the generator had moved on), and a first game in a folder that played before (its first
  // two pieces came from the stored board). Each replays to its score, and each is refused.
  TempDir tmp("challenge_fair");
  const std::vector<Game> run = RecordedRun(seed, 2);
  RecordedRun(seed, 1, tmp.path);
  const std::vector<Game> resumed = RecordedRun(seed, 1, tmp.path);
  struct Case {
    const char* name;
    const Game& game;
    const char* said;
  };
  const Case unfair[] = {{"a later game of its run", run[1], "later state of the random generator"},
                         {"a stored board's pieces", resumed[0], "stored board"}};
  Signed bea = SignIn(c, Key("bea"));
  for (const Case& u : unfair) {
    Response r = CallJson(c, "POST", "/v1/scores", Submit(u.game.score, u.game.record, "challenge"), bea.token);
    EXPECT_EQ(r.status, 422) << u.name << ": " << r.raw;
    EXPECT_NE(r.raw.find("the pieces of the day's seed"), std::string::npos) << u.name << ": " << r.raw;
    EXPECT_NE(r.raw.find(u.said), std::string::npos) << u.name << ": " << r.raw;
    // The same game is a fair all-time score: the replay itself was good.
    EXPECT_EQ(CallJson(c, "POST", "/v1/scores", Submit(u.game.score, u.game.record, "alltime"), bea.token).status, 201) << u.name;
  }
  EXPECT_EQ(run[0].record, today.record);  // the run's first game is the day's own
  EXPECT_EQ(Call(c, "GET", "/v1/boards/challenge/top").body["player_count"], 1);
}

TEST_P(ServerTest, SlotsRefuseAnOldVersion) {
  auto server = Start();
  ASSERT_TRUE(server->Running());
  httplib::Client c = server->Client();
  Signed ann = SignIn(c, Key("ann")), bob = SignIn(c, Key("bob"));
  EXPECT_EQ(Call(c, "GET", "/v1/slots/record", "", ann.token).status, 404);
  Response first = CallJson(c, "PUT", "/v1/slots/record", json{{"version", 0}, {"data", "phone"}}, ann.token);
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body["version"], 1);
  // The laptop last saw nothing; the phone's save is newer and stays.
  Response stale = CallJson(c, "PUT", "/v1/slots/record", json{{"version", 0}, {"data", "laptop"}}, ann.token);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body["error"], "conflict");
  EXPECT_EQ(stale.body["version"], 1);
  EXPECT_EQ(CallJson(c, "PUT", "/v1/slots/record", json{{"version", 1}, {"data", "laptop"}}, ann.token).body["version"], 2);
  Response got = Call(c, "GET", "/v1/slots/record", "", ann.token);
  EXPECT_EQ(got.body, (json{{"key", "record"}, {"version", 2}, {"data", "laptop"}}));
  EXPECT_EQ(Call(c, "GET", "/v1/slots/record", "", bob.token).status, 404);  // each player's own
  EXPECT_EQ(Call(c, "GET", "/v1/slots/record").status, 401);
  EXPECT_EQ(CallJson(c, "PUT", "/v1/slots/bad%20key", json{{"version", 0}, {"data", ""}}, ann.token).status, 400);
  EXPECT_EQ(CallJson(c, "PUT", "/v1/slots/big", json{{"version", 0}, {"data", std::string(64 * 1024 + 1, 'x')}}, ann.token).status, 413);
  EXPECT_EQ(CallJson(c, "PUT", "/v1/slots/neg", json{{"version", -1}, {"data", ""}}, ann.token).status, 400);
  EXPECT_EQ(Call(c, "DELETE", "/v1/slots/record", "", ann.token).status, 200);
  EXPECT_EQ(Call(c, "GET", "/v1/slots/record", "", ann.token).status, 404);
}

TEST_P(ServerTest, BadRequestsGetClearJsonErrors) {
  auto server = Start();
  ASSERT_TRUE(server->Running());
  httplib::Client c = server->Client();
  Signed ann = SignIn(c, Key("ann"));
  struct Case {
    const char* method;
    const char* path;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"POST", "/v1/signin", "{not json", 400},
      {"POST", "/v1/signin", "[1,2]", 400},
      {"POST", "/v1/signin", "{}", 400},
      {"POST", "/v1/signin", R"({"device_key": 12})", 400},
      {"POST", "/v1/scores", R"({"cycle": "alltime", "replay": "x"})", 400},
      {"POST", "/v1/scores", R"({"score": "12", "cycle": "alltime", "replay": "x"})", 400},
      {"POST", "/v1/scores", R"({"score": -1, "cycle": "alltime", "replay": "x"})", 400},
      {"POST", "/v1/scores", R"({"score": 1.5, "cycle": "alltime", "replay": "x"})", 400},
      {"POST", "/v1/scores", R"({"score": 99999999999999999999, "cycle": "alltime", "replay": "x"})", 400},
      {"POST", "/v1/scores", R"({"score": 1, "cycle": "alltime", "replay": 7})", 400},
      {"PUT", "/v1/slots/k", R"({"data": "x"})", 400},
      {"GET", "/v1/nowhere", "", 404},
      {"POST", "/v1/signin", std::string(300 * 1024, ' '), 413},
      {"PUT", "/v1/slots/k", "{\"version\":0,\"data\":\"" + std::string(300 * 1024, 'x') + "\"}", 413},
  };
  for (const Case& k : cases) {
    Response r = Call(c, k.method, k.path, k.body, ann.token);
    EXPECT_EQ(r.status, k.status) << k.method << " " << k.path << " " << k.body.substr(0, 60) << ": " << r.raw;
    ASSERT_TRUE(r.body.is_object()) << r.raw;
    EXPECT_TRUE(r.body["error"].is_string() && r.body["message"].is_string()) << r.raw;
    // No store, code or path of the machine in what the client reads.
    for (const char* secret : {"sqlite", "SQL", "redis", "/", "exception", "what()"})
      EXPECT_EQ(r.body["message"].get<std::string>().find(secret), std::string::npos) << secret << " in " << r.raw;
  }
  EXPECT_EQ(Call(c, "GET", "/v1/health").body, (json{{"ok", true}}));
}

TEST_P(ServerTest, RateLimitsPerToken) {
  // Slow refills, so that a slow machine's calls see the bursts and little else.
  auto server = Start({"--rate", "0.5", "--burst", "4", "--signin-rate", "0.01", "--signin-burst", "3"});
  ASSERT_TRUE(server->Running());
  httplib::Client c = server->Client();
  Signed ann = SignIn(c, Key("ann")), bob = SignIn(c, Key("bob"));
  int ok = 0;
  Response limited;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) {
    Response r = Call(c, "GET", "/v1/slots/none", "", ann.token);
    if (r.status == 404) ++ok;
    else limited = r;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(ok, 4);
  EXPECT_LE(ok, 4 + static_cast<int>(seconds * 0.5) + 1);  // the burst and what the refill gave
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.body["error"], "rate_limited");
  EXPECT_GE(std::atoi(limited.retryAfter.c_str()), 1);
  // Another player's token has a bucket of its own.
  EXPECT_EQ(Call(c, "GET", "/v1/slots/none", "", bob.token).status, 404);
  // Sign-ins are limited per address: two were spent above, one more of the burst is left.
  EXPECT_EQ(CallJson(c, "POST", "/v1/signin", json{{"device_key", Key("cat")}}).status, 200);
  Response more = CallJson(c, "POST", "/v1/signin", json{{"device_key", Key("dan")}});
  EXPECT_EQ(more.status, 429);
  EXPECT_GE(std::atoi(more.retryAfter.c_str()), 60);
}

TEST_P(ServerTest, SubmissionsHaveATighterBucketOfTheirOwn) {
  // Two submissions at once, then one every 100 s; reads keep their own budget. On Redis the
  // flood goes to two server processes, which count it together.
  const std::vector<std::string> limits{"--submit-rate", "0.01", "--submit-burst", "2"};
  auto a = Start(limits);
  std::unique_ptr<Server> b = redis_ ? Start(limits) : nullptr;
  ASSERT_TRUE(a->Running() && (!b || b->Running()));
  httplib::Client ca = a->Client();
  std::optional<httplib::Client> cb;
  if (b) cb.emplace(b->Client());
  Signed ann = SignIn(ca, Key("ann"));
  int refused = 0, limited = 0;
  for (int i = 0; i < 6; ++i) {
    httplib::Client& c = cb && i % 2 ? *cb : ca;
    // The limit comes before the replay: a record that is no record shows which answered.
    Response r = CallJson(c, "POST", "/v1/scores", Submit(10, "not a record"), ann.token);
    if (r.status == 422) {
      ++refused;
    } else {
      ++limited;
      EXPECT_EQ(r.status, 429) << r.raw;
      EXPECT_EQ(r.body["error"], "rate_limited");
      EXPECT_GE(std::atoi(r.retryAfter.c_str()), 50) << r.retryAfter;
    }
    EXPECT_EQ(Call(c, "GET", "/v1/slots/none", "", ann.token).status, 404);  // the same token reads on
    EXPECT_EQ(Call(c, "GET", "/v1/boards/daily/top").status, 200);
  }
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(limited, 4);
  Signed bob = SignIn(cb ? *cb : ca, Key("bob"));
  EXPECT_EQ(CallJson(ca, "POST", "/v1/scores", Submit(10, "not a record"), bob.token).status, 422);
}

TEST_P(ServerTest, RateLimitsHoldAcrossServerProcesses) {
  if (!redis_) GTEST_SKIP() << "two server processes share a Redis store; an SQLite file belongs to one";
  const std::vector<std::string> limits{"--rate", "0.5", "--burst", "4", "--signin-rate", "0.01", "--signin-burst", "3"};
  auto a = Start(limits), b = Start(limits);
  ASSERT_TRUE(a->Running() && b->Running());
  httplib::Client ca = a->Client(), cb = b->Client();
  Signed ann = SignIn(ca, Key("ann")), bob = SignIn(cb, Key("bob"));
  int ok = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i)
    if (Call(i % 2 ? cb : ca, "GET", "/v1/slots/none", "", ann.token).status == 404) ++ok;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(ok, 4);
  EXPECT_LE(ok, 4 + static_cast<int>(seconds * 0.5) + 1);  // one budget, not one per process
  EXPECT_EQ(Call(cb, "GET", "/v1/slots/none", "", bob.token).status, 404);
  // Sign-ins per address: two spent (one on each), one left, whichever process is asked.
  EXPECT_EQ(CallJson(ca, "POST", "/v1/signin", json{{"device_key", Key("cat")}}).status, 200);
  Response more = CallJson(cb, "POST", "/v1/signin", json{{"device_key", Key("dan")}});
  EXPECT_EQ(more.status, 429);
  EXPECT_GE(std::atoi(more.retryAfter.c_str()), 60);
}

TEST_P(ServerTest, ARestartKeepsEverything) {
  auto server = Start();
  ASSERT_TRUE(server->Running());
  const Game& g = RecordedGame(kSeeds[0]);
  Signed ann;
  json challenge;
  {
    httplib::Client c = server->Client();
    ann = SignIn(c, Key("ann"));
    ASSERT_EQ(CallJson(c, "PUT", "/v1/me/name", json{{"name", "Ann"}}, ann.token).status, 200);
    ASSERT_EQ(CallJson(c, "POST", "/v1/scores", Submit(g.score, g.record), ann.token).status, 201);
    ASSERT_EQ(CallJson(c, "PUT", "/v1/slots/record", json{{"version", 0}, {"data", "saved"}}, ann.token).status, 200);
    challenge = Call(c, "GET", "/v1/challenge").body;
  }
  // A stop signal ends it cleanly (under the sanitizers: with nothing leaked).
  EXPECT_EQ(server->Kill(SIGTERM), 0) << server->Log();
  server = Start();
  ASSERT_TRUE(server->Running());
  httplib::Client c = server->Client();
  Response top = Call(c, "GET", "/v1/boards/alltime/top");
  ASSERT_EQ(top.body["entries"].size(), 1u);
  EXPECT_EQ(top.body["entries"][0]["name"], "Ann");
  EXPECT_EQ(top.body["entries"][0]["score"], g.score);
  EXPECT_EQ(Call(c, "GET", "/v1/slots/record", "", ann.token).body["data"], "saved");  // the token still works
  EXPECT_EQ(Call(c, "GET", "/v1/challenge").body, challenge);
  EXPECT_EQ(SignIn(c, Key("ann")).id, ann.id);
}

TEST_P(ServerTest, KilledDuringSubmissionsLosesNoAcceptedScore) {
  auto server = Start({"--verifiers", "2", "--signin-burst", "100"});
  ASSERT_TRUE(server->Running());
  std::vector<const Game*> games;
  for (uint64_t s : kSeeds) games.push_back(&RecordedGame(s));
  // Each player sends one game; whoever heard 201 must be on the board after the kill.
  constexpr int kPlayers = 40;
  std::vector<Signed> players;
  {
    httplib::Client c = server->Client();
    for (int i = 0; i < kPlayers; ++i) players.push_back(SignIn(c, Key("p" + std::to_string(i))));
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, int>> accepted;
  std::atomic<int> next{0};
  std::vector<std::thread> senders;
  const int port = server->Port();
  for (int t = 0; t < 4; ++t)
    senders.emplace_back([&] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(30, 0);
      for (int i; (i = next++) < kPlayers;) {
        const Game& g = *games[static_cast<size_t>(i) % games.size()];
        Response r = CallJson(c, "POST", "/v1/scores", Submit(g.score, g.record), players[static_cast<size_t>(i)].token);
        if (r.status == 201) {
          std::lock_guard<std::mutex> lock(mutex);
          accepted.emplace_back(players[static_cast<size_t>(i)].id, g.score);
        }
        if (r.status < 0) return;  // the server is gone
      }
    });
  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (accepted.size() >= 6) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  server->Kill(SIGKILL);
  for (auto& s : senders) s.join();
  ASSERT_GE(accepted.size(), 6u);
  ASSERT_LT(accepted.size(), static_cast<size_t>(kPlayers)) << "the kill came after every submission";

  server = Start();
  ASSERT_TRUE(server->Running());
  httplib::Client c = server->Client();
  Response top = Call(c, "GET", "/v1/boards/alltime/top?n=100");
  std::map<std::string, int> onBoard;
  for (const json& e : top.body["entries"]) onBoard[e["player_id"]] = e["score"];
  for (auto& [id, score] : accepted) {
    ASSERT_TRUE(onBoard.count(id)) << "an accepted score of " << score << " was lost";
    EXPECT_EQ(onBoard[id], score);
  }
}

TEST_P(ServerTest, ReadsGoOnWhileReplaysQueue) {
  // One worker, one waiting place: a flood of submissions is turned away (503, try later) past
  // that, and the boards keep answering meanwhile.
  auto server = Start({"--verifiers", "1", "--verify-queue", "1"});
  ASSERT_TRUE(server->Running());
  const Game& g = RecordedGame(kSeeds[1]);
  Signed ann;
  {
    httplib::Client c = server->Client();
    ann = SignIn(c, Key("ann"));
  }
  const int port = server->Port();
  std::atomic<int> busy{0}, accepted{0}, done{0};
  std::vector<std::thread> flood;
  for (int t = 0; t < 6; ++t)
    flood.emplace_back([&] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(60, 0);
      Response r = CallJson(c, "POST", "/v1/scores", Submit(g.score, g.record), ann.token);
      if (r.status == 503) {
        ++busy;
        EXPECT_EQ(r.body["error"], "busy");
        EXPECT_FALSE(r.retryAfter.empty());
      }
      if (r.status == 201) ++accepted;
      ++done;
    });
  httplib::Client reader = server->Client();
  int reads = 0;
  while (done.load() < 6) {
    EXPECT_EQ(Call(reader, "GET", "/v1/boards/daily/top").status, 200);
    ++reads;
  }
  for (auto& t : flood) t.join();
  EXPECT_GE(accepted.load(), 1);
  EXPECT_GE(busy.load(), 1);
  EXPECT_GT(reads, 1);
}

// The fields of /proc/PID/stat after the command's name: [0] is the state.
std::vector<std::string> StatFields(int pid) {
  std::string stat = ReadFile(fmt::format("/proc/{}/stat", pid));
  size_t close = stat.rfind(')');
  std::vector<std::string> out;
  if (close == std::string::npos) return out;
  std::istringstream in(stat.substr(close + 1));
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

int OnlyChild(int parent) {
  int child = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::vector<std::string> f = StatFields(std::atoi(e.path().filename().c_str()));
    if (f.size() > 1 && std::atoi(f[1].c_str()) == parent) child = std::atoi(e.path().filename().c_str());
  }
  return child;
}

void KillAndWait(int pid) {
  ::kill(pid, SIGKILL);
  // Dead once it is a zombie (its pipes closed); the server reaps it when it next needs it.
  for (int i = 0; i < 500; ++i) {
    std::vector<std::string> f = StatFields(pid);
    if (f.empty() || f[0] == "Z") return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_P(ServerTest, AReplayWorkerThatDiesIsReplaced) {
  auto server = Start({"--verifiers", "1"});
  ASSERT_TRUE(server->Running());
  const Game& g = RecordedGame(kSeeds[0]);
  httplib::Client c = server->Client();
  Signed ann = SignIn(c, Key("ann"));
  // Killed while idle: the next record goes to a fresh worker and is accepted.
  int worker = OnlyChild(server->Pid());
  ASSERT_GT(worker, 0) << "no replay worker under the server";
  KillAndWait(worker);
  Response r = CallJson(c, "POST", "/v1/scores", Submit(g.score, g.record), ann.token);
  EXPECT_EQ(r.status, 201) << r.raw;

  // Killed in the middle of a replay (as a crash would end it): that submission is refused,
  // the server goes on, and the next one is accepted.
  worker = OnlyChild(server->Pid());
  ASSERT_GT(worker, 0);
  auto cpu = [worker] {  // utime + stime, in clock ticks
    std::vector<std::string> f = StatFields(worker);
    return f.size() > 12 ? std::atol(f[11].c_str()) + std::atol(f[12].c_str()) : 0L;
  };
  const long idle = cpu();
  Response during;
  std::thread send([&] {
    httplib::Client c2 = server->Client();
    during = CallJson(c2, "POST", "/v1/scores", Submit(g.score, g.record), ann.token);
  });
  for (int i = 0; i < 1000 && cpu() < idle + 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  KillAndWait(worker);
  send.join();
  EXPECT_EQ(during.status, 422) << during.raw;
  EXPECT_NE(during.raw.find("could not be played"), std::string::npos) << during.raw;
  EXPECT_EQ(CallJson(c, "POST", "/v1/scores", Submit(g.score, g.record), ann.token).status, 201);
  EXPECT_EQ(Call(c, "GET", "/v1/health").status, 200);
}

TEST_P(ServerTest, TwoServersShareOneRedis) {
  if (!redis_) GTEST_SKIP() << "two server processes share a Redis store; an SQLite file belongs to one";
  auto a = Start(), b = Start();
  ASSERT_TRUE(a->Running() && b->Running());
  httplib::Client ca = a->Client(), cb = b->Client();
  const Game& g = RecordedGame(kSeeds[2]);
  Signed ann = SignIn(ca, Key("ann"));
  EXPECT_EQ(SignIn(cb, Key("ann")).id, ann.id);
  ASSERT_EQ(CallJson(ca, "POST", "/v1/scores", Submit(g.score, g.record), ann.token).status, 201);
  Response top = Call(cb, "GET", "/v1/boards/daily/top");
  ASSERT_EQ(top.body["entries"].size(), 1u);
  EXPECT_EQ(top.body["entries"][0]["player_id"], ann.id);
  ASSERT_EQ(CallJson(ca, "PUT", "/v1/slots/record", json{{"version", 0}, {"data", "a"}}, ann.token).status, 200);
  EXPECT_EQ(CallJson(cb, "PUT", "/v1/slots/record", json{{"version", 0}, {"data", "b"}}, ann.token).status, 409);
  EXPECT_EQ(Call(ca, "GET", "/v1/challenge").body, Call(cb, "GET", "/v1/challenge").body);
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::Values("sqlite", "redis"),
                         [](const auto& info) { return info.param; });

}  // namespace

namespace {

// zumbly-server's own command line: a mistake is one clear line and exit code 2; a port that is
// taken is exit code 1.
TEST(ServerCommandLine, MistakesAreRefusedWithOneLine) {
  TempDir dir("server_cli");
  struct Case {
    std::string args;
    int code;
    const char* said;
  };
  const std::string data = " --data " + dir.path.string();
  const Case cases[] = {
      {"", 2, "--data DIR is needed"},
      {data + " --port 70000", 2, "bad value for --port"},
      {data + " --port", 2, "--port needs a value"},
      {data + " --frobnicate 1", 2, "unknown option --frobnicate"},
      {data + " --store mysql://x", 2, "--store is sqlite or redis"},
      {" --store redis://127.0.0.1:notaport", 1, "not a port number"},
      {data + " --verifiers 0", 2, "bad value for --verifiers"},
      {data + " --submit-burst 0", 2, "bad value for --submit-burst"},
      {data + " --submit-rate inf", 2, "bad value for --submit-rate"},
  };
  for (const Case& c : cases) {
    const fs::path err = dir.path / "err.txt";
    int status = std::system((std::string(ZUMBLY_SERVER_BINARY) + c.args + " >/dev/null 2>" + err.string()).c_str());
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args;
    std::string text = ReadFile(err);
    EXPECT_NE(text.find(c.said), std::string::npos) << c.args << ": " << text;
  }
  // A port another server holds.
  Server first({"--data", (dir.path / "a").string()});
  ASSERT_TRUE(first.Running());
  const fs::path err = dir.path / "err.txt";
  int status = std::system(fmt::format("{} --data {} --port {} >/dev/null 2>{}", ZUMBLY_SERVER_BINARY, (dir.path / "b").string(),
                                       first.Port(), err.string()).c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadFile(err).find("cannot listen"), std::string::npos) << ReadFile(err);
}

}  // namespace
