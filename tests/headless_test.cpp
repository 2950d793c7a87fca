// Whole games on the headless board: the bot through the real input path, the saved board across
// runs, and stored data that survives a kill at any moment.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "content/headless_game.h"
#include "engine/log.h"
#include "engine/prefs.h"

using namespace zumbly;

namespace {
std::vector<nlohmann::json> Lines(const std::string& text) {
  std::vector<nlohmann::json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

std::string PlayHeadless(const HeadlessOptions& o) {
  std::ostringstream out;
  RunHeadless(o, out);
  return out.str();
}

std::filesystem::path FreshDir(const std::string& name) {
  auto d = std::filesystem::path(::testing::TempDir()) / ("zumbly_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  return d;
}

std::string StoredBoard(const std::filesystem::path& dir) {
  engine::PlayerPrefs::OpenDataDir(dir);
  std::string board = engine::PlayerPrefs::GetString("GameData", "");
  engine::PlayerPrefs::SetStore(nullptr);
  return board;
}
}  // namespace

TEST(Headless, BotGamesEndWithTheScoreOfTheirMergesAndRepeatBySeed) {
  for (const char* bot : {"random", "greedy"}) {
    HeadlessOptions o;
    o.seed = 7;
    o.games = 2;
    o.bot = bot;
    std::ostringstream out;
    HeadlessResult r = RunHeadless(o, out);
    EXPECT_EQ(r.gamesFinished, 2) << bot;
    EXPECT_TRUE(r.scoreMatchedMerges) << bot;
    auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 3u) << bot;
    EXPECT_EQ(lines[0]["event"], "start");
    for (size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i]["event"], "game_over");
      EXPECT_GT(lines[i]["drops"].get<int>(), 5);
      EXPECT_GT(lines[i]["score"].get<int>(), 0);
    }
    // The same seed prints the same lines, all but the wall time.
    auto again = Lines(PlayHeadless(o));
    for (size_t i = 0; i < lines.size(); ++i) {
      lines[i].erase("wall_ms");
      again[i].erase("wall_ms");
      EXPECT_EQ(lines[i], again[i]) << bot;
    }
  }
}

TEST(Headless, AStoppedGameResumesItsBoard) {
  auto dir = FreshDir("resume");
  HeadlessOptions o;
  o.seed = 3;
  o.drops = 20;
  o.dataDir = dir.string();
  PlayHeadless(o);
  std::string saved = StoredBoard(dir);
  auto board = nlohmann::json::parse(saved);
  ASSERT_TRUE(board["Fruits"].is_array());
  ASSERT_GT(board["Fruits"].size(), 3u);

  // Started again on the same folder (and stopped at once), it holds the same board.
  o.drops = 0;
  auto start = Lines(PlayHeadless(o)).at(0);
  EXPECT_EQ(start["resumed_pieces"].get<size_t>(), board["Fruits"].size());
  EXPECT_EQ(start["score"], board["Score"]);
  EXPECT_EQ(start["current"], board["CurrentFruit"]);
  EXPECT_EQ(start["next"], board["NextFruit"]);
  EXPECT_EQ(start["last_chance_used"], board["IsLastChanceUsed"]);
  auto resaved = nlohmann::json::parse(StoredBoard(dir));
  ASSERT_EQ(resaved["Fruits"].size(), board["Fruits"].size());
  for (size_t i = 0; i < board["Fruits"].size(); ++i) {
    EXPECT_EQ(resaved["Fruits"][i]["Kind"], board["Fruits"][i]["Kind"]);
    for (const char* m : {"PositionX", "PositionY", "RotationZ"})
      // Two frames of physics pass before the second save: resting pieces barely move.
      EXPECT_NEAR(resaved["Fruits"][i][m].get<double>(), board["Fruits"][i][m].get<double>(), 0.25) << m;
  }
  std::filesystem::remove_all(dir);
}

TEST(Headless, BadSavedBoardsStartEmptyWithAWarning) {
  const std::string good =
      R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":3,"PositionX":0.5,"PositionY":-5.0,"PositionZ":0.001,"RotationX":0,"RotationY":0,"RotationZ":30}],"IsLastChanceUsed":true,"Score":120})";
  struct Case {
    std::string text;
    int pieces;
    int score;
    bool warns;
  };
  const std::vector<Case> cases = {
      {good, 1, 120, false},
      {"", 0, 0, false},                                                                  // missing: a first start
      {good.substr(0, good.size() / 2), 0, 0, true},                                     // truncated
      {R"({"CurrentFruit":"two","NextFruit":1,"Fruits":[],"Score":5})", 0, 0, true},       // wrongly typed
      {R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":"x"}],"Score":5})", 0, 0, true},
      {R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":44,"PositionX":0,"PositionY":0,"PositionZ":0,"RotationX":0,"RotationY":0,"RotationZ":0}]})", 0, 0, true},
      {R"({"CurrentFruit":2,"NextFruit":1,"IsLastChanceUsed":false,"Score":77})", 0, 77, false},  // no "Fruits": kinds and score only
      // A coordinate past float's range would turn the pieces it touches to NaN; one outside the box
      // never came from this game. Either refuses the whole record.
      {R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":3,"PositionX":0.5,"PositionY":-5.0,"PositionZ":0,"RotationX":0,"RotationY":0,"RotationZ":0},{"Kind":3,"PositionX":1e39,"PositionY":-5.0,"PositionZ":0,"RotationX":0,"RotationY":0,"RotationZ":0}],"Score":50})", 0, 0, true},
      {R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":3,"PositionX":50,"PositionY":-5.0,"PositionZ":0,"RotationX":0,"RotationY":0,"RotationZ":0}],"Score":50})", 0, 0, true},
      // A piece above the deadline resets the game.
      {R"({"CurrentFruit":2,"NextFruit":1,"Fruits":[{"Kind":0,"PositionX":0,"PositionY":4.9,"PositionZ":0,"RotationX":0,"RotationY":0,"RotationZ":0}],"Score":50})", 0, 0, true},
  };
  for (const Case& c : cases) {
    auto dir = FreshDir("bad");
    engine::PlayerPrefs::OpenDataDir(dir);
    engine::PlayerPrefs::SetString("GameData", c.text);
    engine::PlayerPrefs::Save();
    engine::PlayerPrefs::SetStore(nullptr);
    engine::Log::Clear();
    HeadlessOptions o;
    o.drops = 0;
    o.dataDir = dir.string();
    auto start = Lines(PlayHeadless(o)).at(0);
    EXPECT_EQ(start["resumed_pieces"].get<int>(), c.pieces) << c.text;
    EXPECT_EQ(start["score"].get<int>(), c.score) << c.text;
    EXPECT_EQ(!engine::Log::Messages(engine::LogLevel::Warning).empty(), c.warns) << c.text;
    std::filesystem::remove_all(dir);
  }
}

TEST(Headless, AKillAtAnyMomentLeavesStoredDataThatLoads) {
  auto dir = FreshDir("kill");
  std::mt19937 rng(11);
  for (int round = 0; round < 12; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FILE* sink = std::fopen("/dev/null", "w");
      if (sink) ::dup2(fileno(sink), STDOUT_FILENO);
      ::execl(ZUMBLY_BINARY, ZUMBLY_BINARY, "--headless", "--games", "1000", "--seed", std::to_string(round).c_str(),
              "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Early kills land in start-up and the first save; later ones in play and its saves.
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(5, 600)(rng)) * 1000);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed";

    engine::Log::Clear();
    ASSERT_TRUE(engine::PlayerPrefs::OpenDataDir(dir)) << "round " << round;
    std::string board = engine::PlayerPrefs::GetString("GameData", "");
    // Killed before its first flush, a first run leaves nothing; after it, the settings are whole.
    if (engine::PlayerPrefs::HasKey("BGM")) {
      EXPECT_EQ(engine::PlayerPrefs::GetInt("FirstTime", 0), 1) << "round " << round;
      EXPECT_TRUE(engine::PlayerPrefs::HasKey("Skin0")) << "round " << round;
    }
    engine::PlayerPrefs::SetStore(nullptr);
    if (!board.empty()) {
      auto j = nlohmann::json::parse(board, nullptr, false);
      EXPECT_FALSE(j.is_discarded()) << "round " << round << ": " << board;
    }
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Warning).empty()) << "round " << round;
  }
  std::filesystem::remove_all(dir);
}

namespace {
// Runs the real binary headless and returns its JSON lines.
std::vector<nlohmann::json> RunBinary(const std::string& args) {
  std::string cmd = std::string(ZUMBLY_BINARY) + " --headless " + args + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string text;
  char buf[4096];
  for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  if (p) ::pclose(p);
  return Lines(text);
}

nlohmann::json StoredRecord(const std::filesystem::path& dir) {
  engine::PlayerPrefs::OpenDataDir(dir);
  std::string text = engine::PlayerPrefs::GetString("CloudData", "");
  int coin = engine::PlayerPrefs::GetInt("Coin", -1);
  engine::PlayerPrefs::SetStore(nullptr);
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_object()) j["Coin"] = coin;
  return j;
}
}  // namespace

TEST(Headless, TheBestScoreCoinsAndGameCountSurviveARestartAndAKill) {
  auto dir = FreshDir("best");
  // Coins the player already had: games must carry them on, not start again from zero.
  engine::PlayerPrefs::OpenDataDir(dir);
  engine::PlayerPrefs::SetInt("Coin", 40);
  engine::PlayerPrefs::Save();
  engine::PlayerPrefs::SetStore(nullptr);

  auto first = RunBinary("--games 2 --seed 5 --data-dir " + dir.string());
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0]["best"], 0);
  int best = std::max(first[1]["score"].get<int>(), first[2]["score"].get<int>());
  ASSERT_GT(best, 0);
  EXPECT_EQ(first[2]["best"], best);

  auto restarted = RunBinary("--drops 0 --data-dir " + dir.string());
  ASSERT_FALSE(restarted.empty());
  EXPECT_EQ(restarted[0]["best"], best) << "the best score is lost on a relaunch";
  auto record = StoredRecord(dir);
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(record["ClearCount"], 2);
  EXPECT_GE(record["Coin"].get<int>(), 40);

  // Killed in the middle of a long run, once it has finished two more games.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::execl(ZUMBLY_BINARY, ZUMBLY_BINARY, "--headless", "--games", "100000", "--seed", "9", "--data-dir", dir.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* lines = ::fdopen(out[0], "r");
  int gamesSeen = 0;
  char line[4096];
  while (gamesSeen < 2 && std::fgets(line, sizeof line, lines))
    if (std::string(line).find("\"game_over\"") != std::string::npos) ++gamesSeen;
  ::usleep(20 * 1000);  // into the next game
  ::kill(pid, SIGKILL);
  std::fclose(lines);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_EQ(gamesSeen, 2);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";

  auto killed = StoredRecord(dir);
  ASSERT_TRUE(killed.is_object()) << "the record did not survive the kill";
  EXPECT_GE(killed["ClearCount"].get<int>(), 4) << "the games finished before the kill were not counted";
  EXPECT_GE(killed["MaxScore"].get<int>(), best);
  EXPECT_GE(killed["Coin"].get<int>(), 40);
  auto afterKill = RunBinary("--drops 0 --data-dir " + dir.string());
  ASSERT_FALSE(afterKill.empty());
  EXPECT_EQ(afterKill[0]["best"], killed["MaxScore"]);
  std::filesystem::remove_all(dir);
}

namespace {
std::vector<nlohmann::json> RunBoard(const std::string& args) {
  std::string cmd = std::string(ZUMBLY_BINARY) + " " + args + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string text;
  char buf[4096];
  for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  if (p) ::pclose(p);
  return Lines(text);
}

// Reports kept in the services file, read straight from SQLite.
int StoredReports(const std::filesystem::path& dir) {
  sqlite3* db = nullptr;
  int n = -1;
  if (sqlite3_open_v2((dir / "services.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM scores", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return n;
}
}  // namespace

TEST(Headless, GamesReportTheirScoresAndTheBoardsPrintAsJsonLines) {
  auto dir = FreshDir("boards");
  auto mine = RunBinary("--games 2 --seed 5 --data-dir " + dir.string());
  auto ann = RunBinary("--games 1 --seed 8 --player ann --data-dir " + dir.string());
  ASSERT_EQ(mine.size(), 3u);
  ASSERT_EQ(ann.size(), 2u);
  int myBest = std::max(mine[1]["score"].get<int>(), mine[2]["score"].get<int>());
  int annScore = ann[1]["score"].get<int>();
  ASSERT_NE(myBest, annScore);
  for (const char* cycle : {"daily", "alltime"}) {
    auto rows = RunBoard(std::string("--leaderboard ") + cycle + " --data-dir " + dir.string());
    ASSERT_EQ(rows.size(), 2u) << cycle << ": one row per player, their best";
    bool annFirst = annScore > myBest;
    EXPECT_EQ(rows[0], (nlohmann::json{{"rank", 1}, {"player", annFirst ? "ann" : rows[0]["player"]}, {"score", std::max(myBest, annScore)}}));
    EXPECT_EQ(rows[1]["rank"], 2);
    EXPECT_EQ(rows[1]["score"], std::min(myBest, annScore));
    EXPECT_EQ(rows[annFirst ? 0 : 1]["player"], "ann");
    EXPECT_FALSE(rows[annFirst ? 1 : 0]["player"].get<std::string>().empty());
  }
  EXPECT_EQ(StoredReports(dir), 3) << "every finished game is kept";
  EXPECT_TRUE(RunBoard("--leaderboard daily --data-dir " + FreshDir("noboards").string()).empty());
  std::filesystem::remove_all(dir);
}

TEST(Headless, AKillWhileReportingLosesNoFinishedGame) {
  auto dir = FreshDir("killreport");
  std::mt19937 rng(3);
  for (int round = 0; round < 6; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FILE* sink = std::fopen("/dev/null", "w");
      if (sink) ::dup2(fileno(sink), STDOUT_FILENO);
      ::execl(ZUMBLY_BINARY, ZUMBLY_BINARY, "--headless", "--games", "100000", "--seed", std::to_string(round).c_str(),
              "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Games end every tenth of a second or so: kills land before, in and after reports.
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(150, 700)(rng)) * 1000);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    engine::Log::Clear();
    auto record = StoredRecord(dir);
    int reports = StoredReports(dir);
    if (!record.is_object()) {
      EXPECT_LE(reports, 1) << "round " << round;  // killed before its first game ended
      continue;
    }
    // The report goes first and the record last: at most one report ahead of the count.
    int counted = record["ClearCount"].get<int>();
    EXPECT_GE(reports, counted) << "round " << round;
    EXPECT_LE(reports, counted + 1 + round) << "round " << round;  // a finished board resumed after a kill ends again
    if (counted == 0) continue;  // the sign-in stored the record before any game ended
    auto boards = RunBoard("--leaderboard alltime --data-dir " + dir.string());
    ASSERT_FALSE(boards.empty()) << "round " << round << ": " << record.dump() << ", " << reports << " reports";
    EXPECT_GE(boards[0]["score"].get<int>(), record["MaxScore"].get<int>()) << "round " << round;
  }
  std::filesystem::remove_all(dir);
}

TEST(Headless, HouseAdsRunOnTheSimulatedClockAndTheirImpressionsAreKept) {
  auto impressions = [](const std::filesystem::path& dir) {
    std::vector<std::string> lines;
    std::ifstream in(dir / "events.jsonl");
    for (std::string line; std::getline(in, line);)
      if (line.find("\"ad_impression\"") != std::string::npos) lines.push_back(line);
    return lines;
  };
  HeadlessOptions o;
  o.seed = 5;
  o.games = 2;
  std::vector<std::string> first;
  for (int run = 0; run < 2; ++run) {
    o.dataDir = FreshDir("ads_fill_" + std::to_string(run)).string();
    std::filesystem::create_directories(o.dataDir);
    std::string out = PlayHeadless(o);
    EXPECT_EQ(Lines(out).size(), 3u);
    std::vector<std::string> lines = impressions(o.dataDir);
    // The banner at the start and the interstitial of the second game, at least.
    EXPECT_GE(lines.size(), 2u);
    bool inter = false;
    for (const std::string& l : lines) inter = inter || l.find("\"INTER\"") != std::string::npos;
    EXPECT_TRUE(inter);
    if (run == 0) first = lines;
    else EXPECT_EQ(lines, first);  // the same seed, the same reports to the millisecond
    std::filesystem::remove_all(o.dataDir);
  }
  // A network that fails every load: the games are played to the end all the same.
  o.ads = HouseAdFill::Fail;
  o.dataDir = FreshDir("ads_fail").string();
  std::filesystem::create_directories(o.dataDir);
  EXPECT_EQ(Lines(PlayHeadless(o)).size(), 3u);
  EXPECT_TRUE(impressions(o.dataDir).empty());
  std::filesystem::remove_all(o.dataDir);
}
