// Both stores against one model of a board: each player's best, best first, equal scores in the
// order they were reached then by player id, a shared rank one more than the better scores, and
// windows centred on a player that slide at the ends of the board. The Redis cases run on a
// private redis-server.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "server_harness.h"
#include "store.h"

using namespace zserver;
using zharness::Redis;
using zharness::TempDir;

namespace {

struct ModelRow {
  std::string player;
  int64_t score, at;
};

// The board as the game's local backend ranks it.
std::vector<BoardRow> ModelBoard(const std::map<std::string, ModelRow>& best) {
  std::vector<ModelRow> rows;
  for (auto& [_, r] : best) rows.push_back(r);
  std::sort(rows.begin(), rows.end(), [](const ModelRow& a, const ModelRow& b) {
    return std::tie(b.score, a.at, a.player) < std::tie(a.score, b.at, b.player);
  });
  std::vector<BoardRow> out;
  for (const ModelRow& r : rows) {
    int64_t better = std::count_if(rows.begin(), rows.end(), [&](const ModelRow& o) { return o.score > r.score; });
    out.push_back({better + 1, r.player, r.score, ""});
  }
  return out;
}

// Player ids as the server makes them: 32 hex digits.
std::string Id(int i) { return fmt::format("{:08x}{:024x}", i * 2654435761u, i); }

class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>("store_" + GetParam());
    if (GetParam() == "redis") {
      if (!Redis::Available()) GTEST_SKIP() << "redis-server is not installed; the Redis store is not tested";
      redis_ = std::make_unique<Redis>(dir_->path);
      ASSERT_TRUE(redis_->Running());
      store_ = OpenRedisStore(redis_->Url());
    } else {
      store_ = OpenSqliteStore((dir_->path / "scores.db").string());
    }
  }
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<Redis> redis_;
  std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, BoardsMatchTheModelWithTiesAndWindows) {
  // Scores from a small range so that ties are common; some players improve, some do worse.
  std::mt19937 rng(5);
  std::map<std::string, ModelRow> best;
  const BoardKey board{"daily", 20000};
  int64_t at = 1767000000000;
  std::vector<std::string> players;
  for (int i = 0; i < 60; ++i) players.push_back(Id(i));
  for (int round = 0; round < 150; ++round) {
    const std::string& p = players[rng() % players.size()];
    int64_t score = (rng() % 12) * 50;
    at += (rng() % 3);  // equal times happen too
    store_->AddScore({board, BoardKey{"alltime", 0}}, p, score, at);
    auto it = best.find(p);
    if (it == best.end() || it->second.score < score) best[p] = {p, score, at};
  }
  std::vector<BoardRow> want = ModelBoard(best);
  for (const BoardKey& k : {board, BoardKey{"alltime", 0}}) {
    BoardPage top = store_->Top(k, 100);
    EXPECT_EQ(top.playerCount, static_cast<int64_t>(want.size()));
    ASSERT_EQ(top.rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(top.rows[i].playerId, want[i].playerId) << "row " << i;
      EXPECT_EQ(top.rows[i].score, want[i].score) << "row " << i;
      EXPECT_EQ(top.rows[i].rank, want[i].rank) << "row " << i;
    }
  }
  EXPECT_EQ(store_->Top(board, 3).rows.size(), 3u);

  // Windows of several sizes around every player: the model's rows, centred, sliding at the ends.
  for (int n : {1, 2, 5, 10}) {
    for (size_t me = 0; me < want.size(); ++me) {
      size_t others = static_cast<size_t>(n - 1), nBefore = 0, nAfter = 0;
      CentreWindow(others, me, want.size() - me - 1, &nBefore, &nAfter);
      BoardPage page = store_->Around(board, want[me].playerId, n);
      ASSERT_EQ(page.rows.size(), nBefore + nAfter + 1) << "n " << n << " around row " << me;
      for (size_t i = 0; i < page.rows.size(); ++i) {
        const BoardRow& w = want[me - nBefore + i];
        EXPECT_EQ(page.rows[i].playerId, w.playerId) << "n " << n << " around row " << me;
        EXPECT_EQ(page.rows[i].rank, w.rank) << "n " << n << " around row " << me;
      }
    }
  }
  // The window rule itself: centred, the spare row after; full at either end.
  size_t b = 0, a = 0;
  CentreWindow(9, 20, 20, &b, &a);
  EXPECT_EQ(std::make_pair(b, a), std::make_pair(size_t{4}, size_t{5}));
  CentreWindow(9, 1, 20, &b, &a);
  EXPECT_EQ(std::make_pair(b, a), std::make_pair(size_t{1}, size_t{8}));
  CentreWindow(9, 20, 0, &b, &a);
  EXPECT_EQ(std::make_pair(b, a), std::make_pair(size_t{9}, size_t{0}));

  // No entry, no window; another period is another board.
  EXPECT_TRUE(store_->Around(board, Id(999), 10).rows.empty());
  EXPECT_EQ(store_->Top(BoardKey{"daily", 20001}, 10).playerCount, 0);
}

TEST_P(StoreTest, PlayersTokensAndOnceValues) {
  Player a = store_->SignIn("devicehash-a", Id(1), "Player 1", "token-1");
  Player again = store_->SignIn("devicehash-a", Id(2), "Player 2", "token-2");
  EXPECT_EQ(a.id, Id(1));
  EXPECT_EQ(again.id, Id(1));  // same device, same player; the second id is not used
  EXPECT_EQ(store_->PlayerOfToken("token-1"), Id(1));
  EXPECT_EQ(store_->PlayerOfToken("token-2"), Id(1));
  EXPECT_EQ(store_->PlayerOfToken("token-3"), std::nullopt);
  EXPECT_TRUE(store_->SetName(Id(1), "Ann"));
  EXPECT_FALSE(store_->SetName(Id(7), "Nobody"));
  std::vector<Player> got = store_->Players({Id(7), Id(1)});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "Ann");
  // Board rows carry the names as they are when read.
  store_->AddScore({{"alltime", 0}}, Id(1), 10, 1000);
  store_->AddScore({{"alltime", 0}}, Id(7), 20, 1000);  // no profile: no name
  BoardPage top = store_->Top({"alltime", 0}, 10);
  ASSERT_EQ(top.rows.size(), 2u);
  EXPECT_EQ(top.rows[0].name, "");
  EXPECT_EQ(top.rows[1].name, "Ann");
  BoardPage around = store_->Around({"alltime", 0}, Id(1), 2);
  ASSERT_EQ(around.rows.size(), 2u);
  EXPECT_EQ(around.rows[1].name, "Ann");
  EXPECT_EQ(store_->StoredOnce("secret", "first"), "first");
  EXPECT_EQ(store_->StoredOnce("secret", "second"), "first");
}

TEST_P(StoreTest, SlotVersionsHoldUnderRacingWriters) {
  bool stored = false;
  EXPECT_EQ(store_->PutSlot(Id(1), "record", 0, "one", &stored), 1);
  EXPECT_TRUE(stored);
  EXPECT_EQ(store_->PutSlot(Id(1), "record", 0, "stale", &stored), 1);
  EXPECT_FALSE(stored);
  EXPECT_EQ(store_->GetSlot(Id(1), "record")->data, "one");
  EXPECT_EQ(store_->GetSlot(Id(2), "record"), std::nullopt);  // slots are the player's own
  // Eight writers race from version 1 again and again: each version is won exactly once.
  std::atomic<int> wins{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t)
    writers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (;;) {
          int64_t v = store_->GetSlot(Id(1), "record")->version;
          bool ok = false;
          store_->PutSlot(Id(1), "record", v, "writer " + std::to_string(t), &ok);
          if (ok) break;
        }
        ++wins;
      }
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(wins.load(), 160);
  EXPECT_EQ(store_->GetSlot(Id(1), "record")->version, 161);
  store_->DeleteSlot(Id(1), "record");
  EXPECT_EQ(store_->GetSlot(Id(1), "record"), std::nullopt);
  EXPECT_EQ(store_->PutSlot(Id(1), "record", 0, "fresh", &stored), 1);
}

TEST_P(StoreTest, RateLimitBucketsRefillAndTheirOwnKeys) {
  // Two limits of the store, as two server processes on it would open them.
  std::unique_ptr<RateLimiter> a = store_->Limiter("test", 0.01, 3), b = store_->Limiter("test", 0.01, 3);
  std::unique_ptr<RateLimiter> other = store_->Limiter("other", 0.01, 3);
  int wait = 0;
  EXPECT_TRUE(a->Take("k", &wait));
  EXPECT_TRUE(b->Take("k", &wait));
  EXPECT_TRUE(a->Take("k", &wait));
  wait = 0;
  const bool shared = GetParam() == "redis";  // in memory, each limiter counts on its own
  EXPECT_EQ(b->Take("k", &wait), !shared);
  if (shared) {
    EXPECT_GE(wait, 99);  // one token at 0.01 a second
  }
  EXPECT_TRUE(a->Take("another key", &wait));
  EXPECT_TRUE(other->Take("k", &wait));  // another limit has buckets of its own
  // A quick refill: spent, then good again a little later.
  std::unique_ptr<RateLimiter> quick = store_->Limiter("quick", 20, 1);
  EXPECT_TRUE(quick->Take("k", &wait));
  EXPECT_FALSE(quick->Take("k", &wait));
  EXPECT_EQ(wait, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_TRUE(quick->Take("k", &wait));
  std::unique_ptr<RateLimiter> off = store_->Limiter("off", 0, 1);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(off->Take("k", &wait));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "redis"),
                         [](const auto& info) { return info.param; });

}  // namespace

namespace {

// What a MONITOR of the private Redis saw: each command as its words, and whether a script sent it.
struct Seen {
  bool fromScript = false;
  std::vector<std::string> words;
};

// The quoted words of one MONITOR line ("GET" "a\"b" ...), unescaped.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  for (size_t i = line.find(']'); i != std::string::npos && i < line.size(); ++i) {
    if (line[i] != '"') continue;
    std::string w;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] != '\\' || i + 1 >= line.size()) {
        w += line[i];
        continue;
      }
      char c = line[++i];
      if (c == 'x' && i + 2 < line.size()) {
        w += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        w += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'a' ? '\a' : c == 'b' ? '\b' : c;
      }
    }
    out.push_back(w);
  }
  return out;
}

// Every script of the Redis store touches only the keys its call names (as Redis asks of scripts,
// and as a cluster or a proxy needs to route them): a MONITOR shows each command a script ran,
// right after the EVALSHA that ran it.
TEST(RedisScripts, TouchOnlyTheKeysTheyDeclare) {
  if (!Redis::Available()) GTEST_SKIP() << "redis-server is not installed; the Redis store is not tested";
  TempDir dir("redis_keys");
  Redis redis(dir.path);
  ASSERT_TRUE(redis.Running());
  const std::string url = redis.Url();
  const int port = std::atoi(url.substr(url.rfind(':') + 1).c_str());
  redisContext* mon = redisConnect("127.0.0.1", port);
  ASSERT_TRUE(mon && !mon->err);
  timeval wait{30, 0};  // a loaded machine is slow, not silent
  redisSetTimeout(mon, wait);
  redisReply* ok = static_cast<redisReply*>(redisCommand(mon, "MONITOR"));
  ASSERT_TRUE(ok) << mon->errstr;
  freeReplyObject(ok);
  // The reader stops at a command sent last, on a connection of its own, for that.
  const std::string endKey = "zumbly:test:monitor-end";
  std::vector<Seen> seen;
  std::thread reader([&] {
    for (;;) {
      void* r = nullptr;
      if (redisGetReply(mon, &r) != REDIS_OK || !r) return;
      auto* reply = static_cast<redisReply*>(r);
      std::string line(reply->str, reply->len);
      freeReplyObject(reply);
      if (line.find(endKey) != std::string::npos) return;
      seen.push_back({line.find("[0 lua]") != std::string::npos, Words(line)});
    }
  });

  auto store = OpenRedisStore(url);
  Player ann = store->SignIn("device-ann", Id(1), "Player 1", "token-1");
  store->SignIn("device-ann", Id(2), "Player 2", "token-2");  // known device: another player's key first
  store->SignIn("device-bob", Id(3), "Player 3", "token-3");
  store->SetName(ann.id, "Ann");
  store->AddScore({{"daily", 9}, {"alltime", 0}}, Id(1), 50, 1000);
  store->AddScore({{"daily", 9}, {"alltime", 0}}, Id(3), 70, 2000);
  store->Top({"alltime", 0}, 10);
  store->Top({"alltime", 0}, 10);  // the rows it guessed from the first read
  store->AddScore({{"alltime", 0}}, Id(1), 90, 3000);
  store->Top({"alltime", 0}, 10);  // a wrong guess: read again with the right players
  store->Around({"alltime", 0}, Id(3), 3);
  store->Around({"alltime", 0}, Id(9), 3);
  bool stored = false;
  store->PutSlot(Id(1), "record", 0, "data", &stored);
  store->Limiter("call", 1, 2)->Take("token-1", nullptr);
  EXPECT_EQ(store->Top({"alltime", 0}, 10).rows.at(0).name, "Ann");
  redisContext* c = redisConnect("127.0.0.1", port);
  ASSERT_TRUE(c && !c->err);
  freeReplyObject(redisCommand(c, "GET %s", endKey.c_str()));
  reader.join();
  redisFree(mon);

  std::set<std::string> declared;
  int scripts = 0, scriptCommands = 0;
  for (const Seen& s : seen) {
    if (s.words.empty()) continue;
    std::string command = s.words[0];
    std::transform(command.begin(), command.end(), command.begin(), ::toupper);
    if (!s.fromScript) {
      declared.clear();
      if (command == "EVALSHA" || command == "EVAL") {
        ++scripts;
        ASSERT_GE(s.words.size(), 3u);
        const size_t n = std::stoul(s.words[2]);
        for (size_t i = 0; i < n && 3 + i < s.words.size(); ++i) declared.insert(s.words[3 + i]);
      }
      continue;
    }
    ++scriptCommands;
    if (command == "TIME") continue;
    ASSERT_GE(s.words.size(), 2u) << command;
    EXPECT_TRUE(declared.count(s.words[1])) << command << " on the undeclared key " << s.words[1];
  }
  EXPECT_GE(scripts, 12);
  EXPECT_GE(scriptCommands, 30);

  // A rate-limit bucket goes away by itself once it would be full again: one token of two spent
  // at one a second is back within a second (and a second's grace).
  auto* ttl = static_cast<redisReply*>(redisCommand(c, "PTTL zumbly:rate:call:token-1"));
  ASSERT_TRUE(ttl && ttl->type == REDIS_REPLY_INTEGER);
  EXPECT_GT(ttl->integer, 0);
  EXPECT_LE(ttl->integer, 2000);
  freeReplyObject(ttl);
  redisFree(c);
}

}  // namespace
