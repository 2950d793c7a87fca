// The local game services on a real SQLite file: boards with shared ranks, the UTC day, windows
// round a player, local players and their names, cloud slots, and files that are not ours.
#include "services/local_platform.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "engine/log.h"

namespace zumbly {
namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using Cycle = LeaderboardUpdateCycle;

// A day in milliseconds, so dividing a time by kDay gives the number of its UTC day.
constexpr int64_t kDay = 86400000;
constexpr int64_t kNoon = 20000 * kDay + kDay / 2;  // some UTC noon

// Gives each test its own directory and a clock it sets by hand. Assigning now moves time for the
// platforms opened through Open(), because their clock callback reads the member at each call.
struct LocalTest : ::testing::Test {
  fs::path dir;
  int64_t now = kNoon;
  void SetUp() override {
    // The process id and the test name keep runs going on side by side out of each other's files.
    dir = fs::path(::testing::TempDir()) / ("zumbly_local_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run with the same process id may have left files here, and an old store would
    // change ranks and counts.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Log::Clear();
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path File() const { return dir / LocalPlatform::kFileName; }
  // An empty player means the default one. The callback holds this, so a platform must not be used
  // after its fixture is gone. Tests may hold several open on the same file, one for each player.
  std::unique_ptr<LocalPlatform> Open(const std::string& player = {}) {
    return LocalPlatform::Open({File(), player, [this] { return now; }});
  }
  // Reads ok right after Login, so it relies on the callback having run before Login returns. The
  // id handed back is the platform's own, which is what boards list, and not the name given to
  // Open().
  static std::string SignIn(LocalPlatform& p) {
    bool ok = false;
    p.Login([&](bool success, const std::string&) { ok = success; });
    EXPECT_TRUE(ok);
    return p.PlayerId();
  }
  // Keeps just id and rank, in board order, so one comparison checks both the listing order and
  // the shared ranks.
  static std::vector<std::pair<std::string, int32_t>> Rows(const LeaderboardData& d) {
    std::vector<std::pair<std::string, int32_t>> out;
    for (const auto& e : d.Scores) out.emplace_back(e.UserID, e.Rank);
    return out;
  }
};

using RowList = std::vector<std::pair<std::string, int32_t>>;

TEST_F(LocalTest, EqualScoresShareARankAndAreListedInTheOrderTheyCame) {
  auto p = Open();
  // d reached 300 before b did; a reached 500 before c did.
  p->Import({{"a", 500, kNoon - 40}, {"b", 300, kNoon - 30}, {"c", 500, kNoon - 20}, {"d", 300, kNoon - 50}, {"e", 100, kNoon - 10}});
  // The two at 500 share rank 1, so the next score starts at 3 and not 2. The two at 300 share 3,
  // which leaves 5 for e.
  auto top = p->Board(Cycle::AllTime, 10);
  ASSERT_TRUE(top);
  EXPECT_EQ(Rows(*top), (RowList{{"a", 1}, {"c", 1}, {"d", 3}, {"b", 3}, {"e", 5}}));
  // The imported times lie within 50 ms before noon, so the daily board holds the same players.
  // The limit cuts rows and leaves the ranks alone.
  auto two = p->Board(Cycle::Daily, 2);
  EXPECT_EQ(Rows(*two), (RowList{{"a", 1}, {"c", 1}}));

  struct Window {
    const char* player;
    int32_t rows;
    RowList expected;
  };
  const Window windows[] = {
      {"a", 3, {{"a", 1}, {"c", 1}, {"d", 3}}},  // at the top: the window slides down
      {"d", 3, {{"c", 1}, {"d", 3}, {"b", 3}}},  // centred
      {"b", 4, {{"c", 1}, {"d", 3}, {"b", 3}, {"e", 5}}},
      {"e", 3, {{"d", 3}, {"b", 3}, {"e", 5}}},  // at the bottom: the window slides up
      {"e", 9, {{"a", 1}, {"c", 1}, {"d", 3}, {"b", 3}, {"e", 5}}},
      {"c", 1, {{"c", 1}}},
      {"nobody", 3, {}},
  };
  for (const Window& w : windows) {
    // An unknown player still gets a board, with no rows in it, so the result is tested before its
    // rows are compared.
    auto d = p->Board(Cycle::AllTime, w.rows, w.player);
    ASSERT_TRUE(d) << w.player;
    EXPECT_EQ(Rows(*d), w.expected) << w.player << " x" << w.rows;
  }
}

// Against a plain sort of the same reports: many players, few distinct scores (so many ties),
// improving and worse reports, over three days; every rank of every window must agree. Half the
// players come in bulk, half report game by game as the game does, so both ways of counting run.
TEST_F(LocalTest, RanksAndWindowsMatchASortedBoardOverManyReports) {
  auto p = Open();
  // A fixed seed makes a failure repeat with the same reports.
  std::mt19937 rng(5);
  // One open platform for each odd-numbered player, kept for the whole run so that later reports
  // come from the same signed-in player.
  std::map<std::string, std::unique_ptr<LocalPlatform>> signedIn;
  std::map<std::string, std::pair<int64_t, int64_t>> bestToday, bestEver;  // id -> (score, at)
  std::vector<LocalPlatform::ImportedScore> bulk;
  for (int i = 0; i < 3000; ++i) {
    int n = static_cast<int>(rng() % 300);
    // About three reports in four take one of 40 scores, 0 to 975 in steps of 25, which makes the
    // ties. The rest spread up to five million.
    int64_t score = (rng() % 4 == 0) ? static_cast<int64_t>(rng() % 5000000) : static_cast<int64_t>(rng() % 40) * 25;
    // Reports come 86.4 seconds apart, from two days before kNoon to almost a day after it. Those
    // with i from 1500 to 2499 fall on kNoon's own day.
    int64_t at = kNoon - 2 * kDay + i * (kDay / 1000);
    std::string id = "p" + std::to_string(n);
    if (n % 2 == 0) {
      bulk.push_back({id, score, at});
    } else {
      auto& as = signedIn[id];
      if (!as) {
        as = Open(id);
        SignIn(*as);
      }
      // From here on the expected best is filed under the id the platform gave the player, since
      // the boards list that and not "p" with a number.
      id = as->PlayerId();
      // ReportLeaderboard takes no time of its own, so the clock has to stand at this report's
      // moment before the call.
      now = at;
      as->ReportLeaderboard("score", score, nullptr);
    }
    // Replaces a best only by a strictly higher score. An equal one keeps its earlier time, and
    // that time settles the order among ties.
    auto keep = [&](auto& m) {
      auto it = m.find(id);
      if (it == m.end() || it->second.first < score) m[id] = {score, at};
    };
    keep(bestEver);
    if (at / kDay == kNoon / kDay) keep(bestToday);
  }
  p->Import(bulk);
  // The loop left the clock on the day after kNoon's. It goes back so that the daily board asked
  // for below is the day collected in bestToday.
  now = kNoon + 1;
  for (auto [cycle, best] : {std::pair{Cycle::Daily, &bestToday}, std::pair{Cycle::AllTime, &bestEver}}) {
    std::vector<std::tuple<int64_t, int64_t, std::string>> sorted;
    // The score is negated so that a plain ascending sort puts the highest first, then the
    // earliest among equals.
    for (auto& [id, sa] : *best) sorted.emplace_back(-sa.first, sa.second, id);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> rank(sorted.size());
    // A tie copies the rank above it, otherwise the rank is the position counted from 1: scores
    // 500, 500, 300 give 1, 1, 3.
    for (size_t i = 0; i < sorted.size(); ++i)
      rank[i] = i > 0 && std::get<0>(sorted[i]) == std::get<0>(sorted[i - 1]) ? rank[i - 1] : static_cast<int32_t>(i + 1);
    auto top = p->Board(cycle, 10);
    ASSERT_TRUE(top);
    ASSERT_EQ(top->Scores.size(), std::min<size_t>(10, sorted.size()));
    for (size_t i = 0; i < top->Scores.size(); ++i) {
      EXPECT_EQ(top->Scores[i].UserID, std::get<2>(sorted[i])) << i;
      EXPECT_EQ(top->Scores[i].Rank, rank[i]) << i;
    }
    for (size_t i = 0; i < sorted.size(); ++i) {
      auto d = p->Board(cycle, 3, std::get<2>(sorted[i]));
      ASSERT_TRUE(d);
      // First row of a window of three: the player sits in the middle, except that the first
      // player's window starts at 0 and the last one's at size - 3. With 10 rows, i = 9 starts at
      // 7 and i = 4 at 3.
      size_t start = i == 0 ? 0 : i + 1 == sorted.size() ? sorted.size() - 3 : i - 1;
      ASSERT_EQ(d->Scores.size(), 3u);
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(d->Scores[k].UserID, std::get<2>(sorted[start + k])) << i << " row " << k;
        EXPECT_EQ(d->Scores[k].Rank, rank[start + k]) << i << " row " << k;
      }
      // Besides its rows, a window carries the rank of the player it was asked for.
      EXPECT_EQ(d->Rank, rank[i]);
    }
  }
}

TEST_F(LocalTest, TheDailyBoardIsTheCurrentUtcDay) {
  const int64_t midnight = 20001 * kDay;
  auto p = Open("ann");
  now = midnight - 1;  // 23:59:59.999 UTC
  SignIn(*p);
  p->ReportLeaderboard("score", 900, nullptr);
  // One millisecond later is a new day. The 900 stays with the day before, so the lower 200 leads
  // today's board while 900 still leads the all-time one.
  now = midnight;
  p->ReportLeaderboard("score", 200, nullptr);
  auto daily = p->Board(Cycle::Daily, 10);
  ASSERT_EQ(daily->Scores.size(), 1u);
  EXPECT_EQ(daily->Scores[0].Value, 200);
  EXPECT_EQ(p->Board(Cycle::AllTime, 10)->Scores.at(0).Value, 900);
  now = midnight + kDay;  // a day with no game yet
  EXPECT_TRUE(p->Board(Cycle::Daily, 10)->Scores.empty());
  // A player without a score today is not an error: the load succeeds, with rank 0 and the
  // player's id still filled in.
  LeaderboardData mine;
  bool ok = false;
  p->LoadLeaderboard("score", 3, LeaderboardPosition::PlayerCentered, Cycle::Daily, [&](bool s, const LeaderboardData& d) {
    ok = s;
    mine = d;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(mine.Rank, 0) << "no score today";
  EXPECT_EQ(mine.UserID, p->PlayerId());
}

TEST_F(LocalTest, AGameReportedAgainIsStoredOnce) {
  // A start that finishes recording a game a kill cut short reports it again, maybe on the next
  // day: the game's first report stands, on the day it was made.
  auto history = [this] {
    // Counts stored rows over a separate read-only connection, because a board lists a player once
    // and would hide a duplicate. The -1 stays if opening or reading fails, so that can't pass for
    // a count.
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM scores", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        n = sqlite3_column_int(q, 0);
      sqlite3_finalize(q);
    }
    // SQLite wants the handle closed even when opening failed, and closing a null one does
    // nothing.
    sqlite3_close(db);
    return n;
  };
  const int64_t midnight = 20001 * kDay;
  now = midnight - 1;
  {
    // The block closes this platform before the next one opens the file, as a restart would.
    auto p = Open("ann");
    SignIn(*p);
    p->ReportGameScore("score", 900, "3f2a", nullptr);
  }
  now = midnight + 5;
  auto p = Open("ann");
  SignIn(*p);
  bool ok = false;
  p->ReportGameScore("score", 900, "3f2a", [&](bool s) { ok = s; });
  // The repeat is answered with success although it adds no row, so the caller can take the game
  // as recorded.
  EXPECT_TRUE(ok);
  EXPECT_EQ(history(), 1);
  // An empty daily board shows that the repeat did not carry the score over to the new day.
  EXPECT_TRUE(p->Board(Cycle::Daily, 10)->Scores.empty());
  // Another game of the same score, scores of no game, another player's game of the same name:
  // each is stored.
  p->ReportGameScore("score", 900, "77c0", nullptr);
  // A repeat within the same session is dropped too.
  p->ReportGameScore("score", 900, "77c0", nullptr);
  p->ReportGameScore("score", 900, "", nullptr);
  p->ReportLeaderboard("score", 900, nullptr);
  auto bo = Open("bo");
  SignIn(*bo);
  bo->ReportGameScore("score", 900, "77c0", nullptr);
  // The five rows: 3f2a, ann's 77c0, two scores without a game, and bo's 77c0. A game id counts
  // per player, and an empty one is never matched with another.
  EXPECT_EQ(history(), 5);
  EXPECT_EQ(p->Board(Cycle::Daily, 10)->Scores.size(), 2u);
}

TEST_F(LocalTest, ReportsNeedASignInAndASensibleScore) {
  auto p = Open();
  // Starts as true, so the check below fails unless the callback really reports a refusal.
  bool ok = true;
  p->ReportLeaderboard("score", 10, [&](bool s) { ok = s; });
  EXPECT_FALSE(ok);
  SignIn(*p);
  // Signed in now, these are refused for their own sake: one score is negative, the other names a
  // board other than "score".
  for (auto [board, score] : {std::pair<std::string, int64_t>{"score", -5}, {"coins", 10}}) {
    p->ReportLeaderboard(board, score, [&](bool s) { ok = s; });
    EXPECT_FALSE(ok) << board << " " << score;
  }
  p->ReportLeaderboard("score", 10, [&](bool s) { ok = s; });
  EXPECT_TRUE(ok);
  EXPECT_EQ(p->Board(Cycle::AllTime, 10)->Scores.size(), 1u);
}

TEST_F(LocalTest, LocalPlayersKeepTheirIdsShareTheBoardsAndHaveTheirOwnSlots) {
  std::string me, ann;
  {
    auto p = Open();
    me = SignIn(*p);
    p->ReportLeaderboard("score", 300, nullptr);
    p->SaveCloud("data", "mine", nullptr);
    // The name is cleaned before it is stored: outer spaces go and the tab becomes a space, giving
    // "Mo na". That cleaned form is what ann is refused below.
    EXPECT_TRUE(p->SetPlayerName("  Mo\tna  "));
  }
  {
    auto p = Open("ann");
    ann = SignIn(*p);
    EXPECT_NE(ann, me);
    EXPECT_EQ(p->PlayerName(), "ann");
    p->ReportLeaderboard("score", 400, nullptr);
    EXPECT_FALSE(p->SetPlayerName("Mo na")) << "taken by another local player";
    // Starts as "x" so that an empty slot, a failed load and a callback that never ran can be told
    // apart.
    std::string slot = "x";
    p->LoadCloud("data", [&](bool ok, const std::string& v) { slot = ok ? v : "failed"; });
    EXPECT_EQ(slot, "") << "an empty slot loads as nothing, successfully";
  }
  auto p = Open();
  EXPECT_EQ(SignIn(*p), me) << "the default player is the same one on every start";
  EXPECT_EQ(p->PlayerName(), "Mo na");
  std::string slot;
  p->LoadCloud("data", [&](bool, const std::string& v) { slot = v; });
  EXPECT_EQ(slot, "mine");
  auto board = p->Board(Cycle::AllTime, 10);
  ASSERT_EQ(board->Scores.size(), 2u);
  EXPECT_EQ(board->Scores[0].UserID, ann);
  std::vector<UserProfile> names;
  // Profiles come back in the order asked for, and an id without a player is left out, so three
  // ids give two names.
  p->LoadUsers({ann, me, "stranger"}, [&](const std::vector<UserProfile>* v) { names = *v; });
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].UserName, "ann");
  EXPECT_EQ(names[1].UserName, "Mo na");
  bool deleted = false;
  p->DeleteCloud("data", [&](bool ok) { deleted = ok; });
  p->LoadCloud("data", [&](bool, const std::string& v) { slot = v; });
  EXPECT_TRUE(deleted);
  EXPECT_EQ(slot, "");
}

TEST(LocalPlatformNames, NamesAreCleanedForShowing) {
  // Control characters turn into spaces, the ends are trimmed and 24 characters are kept. Trimming
  // comes before the cut, so leading blanks use up none of the 24. Bytes that are not valid UTF-8
  // vanish without a space. The split literals, as in "\x01" "c", stop the hex escape from taking
  // in the letter after it.
  const std::pair<std::string, std::string> cases[] = {
      {"  ann  ", "ann"},
      {"a\nb\x01" "c", "a b c"},
      {"\x1b[31mred", "[31mred"},
      {"Ünïcødé 名前", "Ünïcødé 名前"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx"},
      {"   \t abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx"},
      {"bad\xff\xfe" "byte", "badbyte"},
      {"over\xc0\xaflong sur\xed\xa0\x80rogate", "overlong surrogate"},
      {"c1\xc2\x85" "break", "c1 break"},
      {"\t\n ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(LocalPlatform::CleanName(in), out) << in;
}

TEST_F(LocalTest, AFileThatIsNotOursIsMovedAsideAndANewOneMade) {
  // Writes a database with plain SQLite, so that the file exists before LocalPlatform sees it.
  auto foreign = [](const fs::path& f, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(f.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"garbage", [](const fs::path& f) { std::ofstream(f) << std::string(5000, 'z'); }},
      {"someone else's database", [&](const fs::path& f) { foreign(f, "CREATE TABLE scores(x); INSERT INTO scores VALUES(1);"); }},
      {"a newer schema", [&](const fs::path& f) {
         // Carries the game's own mark but a user_version from a later schema, so the version
         // alone makes it unusable here.
         foreign(f, "CREATE TABLE meta(key TEXT PRIMARY KEY, value); INSERT INTO meta VALUES('app','zumbly-services'); PRAGMA user_version=7;");
       }},
      {"a truncated store", [&](const fs::path& f) {
         { auto p = LocalPlatform::Open({f, {}, {}}); p->Import({{"a", 5, 0}}); }
         // The inner block has closed the store by now, so nothing writes to the file after the
         // cut. Its first bytes survive, and it still begins like a SQLite database.
         fs::resize_file(f, 1500);
       }},
  };
  for (const Case& c : cases) {
    // A clean directory for each case, so that the file moved aside is always the first and ends
    // in corrupt-1.
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make(File());
    Log::Clear();
    auto p = Open();
    EXPECT_EQ(p->file(), File()) << c.name;
    // Exactly one warning: the move is reported once, and making the new file adds nothing.
    ASSERT_EQ(Log::Messages(LogLevel::Warning).size(), 1u) << c.name;
    EXPECT_NE(Log::Messages(LogLevel::Warning)[0].find("moved it to"), std::string::npos) << c.name;
    EXPECT_TRUE(fs::exists(dir / "services.db.corrupt-1")) << c.name;
    SignIn(*p);
    p->ReportLeaderboard("score", 50, nullptr);
    EXPECT_EQ(p->Board(Cycle::AllTime, 10)->Scores.size(), 1u) << c.name;
    // The store is closed and the log emptied first, so that what is checked next can come from
    // the second opening alone.
    p.reset();
    Log::Clear();
    Open();  // the fresh file is ours now: it opens without a word
    EXPECT_TRUE(Log::Messages(LogLevel::Warning).empty()) << c.name;
  }
}

}  // namespace
}  // namespace zumbly
