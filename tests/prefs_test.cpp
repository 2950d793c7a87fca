#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sqlite3.h>
#include <thread>

#include "engine/log.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::PlayerPrefs;

// A fresh folder per test, removed afterwards; the store goes back to memory.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "zumbly-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    Log::Clear();
    Log::SetEcho(false, false);
  }
  void TearDown() override {
    PlayerPrefs::SetStore(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    Log::SetEcho(true, false);
  }
  fs::path db() const { return dir_ / PlayerPrefs::kFileName; }
  void Reopen() { ASSERT_TRUE(PlayerPrefs::OpenDataDir(dir_)); }

  fs::path dir_;
};

// Both stores must behave the same way through the game's API.
class PrefsApiTest : public PrefsTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    PrefsTest::SetUp();
    if (std::string(GetParam()) == "sqlite") Reopen();
    else PlayerPrefs::SetStore(std::make_unique<engine::MemoryPrefsStore>());
  }
};

TEST_P(PrefsApiTest, ValuesByKeyWithDefaults) {
  EXPECT_EQ(PlayerPrefs::GetInt("Coin", 7), 7);
  EXPECT_EQ(PlayerPrefs::GetString("CoinRewardTime", "0"), "0");
  EXPECT_FALSE(PlayerPrefs::HasKey("Coin"));

  PlayerPrefs::SetInt("Coin", -42);
  PlayerPrefs::SetString("CoinRewardTime", "638000000000000000");
  PlayerPrefs::SetString("Empty", "");
  EXPECT_EQ(PlayerPrefs::GetInt("Coin", 7), -42);
  EXPECT_EQ(PlayerPrefs::GetString("CoinRewardTime"), "638000000000000000");
  EXPECT_TRUE(PlayerPrefs::HasKey("Empty"));
  EXPECT_EQ(PlayerPrefs::GetString("Empty", "x"), "");

  PlayerPrefs::SetInt("Coin", 5);  // overwrite
  PlayerPrefs::DeleteKey("CoinRewardTime");
  EXPECT_EQ(PlayerPrefs::GetInt("Coin"), 5);
  EXPECT_FALSE(PlayerPrefs::HasKey("CoinRewardTime"));

  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("Coin"));
  EXPECT_FALSE(PlayerPrefs::HasKey("Empty"));
}

TEST_P(PrefsApiTest, WrongKindReadsTheDefaultWithAWarning) {
  PlayerPrefs::SetString("Language", "12");  // digits, but a text
  PlayerPrefs::SetInt("GameData", 3);
  EXPECT_EQ(PlayerPrefs::GetInt("Language", -1), -1);
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "\"Language\""));
  EXPECT_EQ(PlayerPrefs::GetString("GameData", ""), "");
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "\"GameData\""));
  // The value itself is untouched: a later write of the right kind simply replaces it.
  PlayerPrefs::SetInt("Language", 2);
  EXPECT_EQ(PlayerPrefs::GetInt("Language", -1), 2);
}

TEST_P(PrefsApiTest, KeysAndTextsAreDataNotCode) {
  const std::string key = "x'); DROP TABLE prefs; --";
  const std::string text = std::string("a\0b\"'", 5) + "\xE2\x82\xAC";  // NUL, quotes, UTF-8
  PlayerPrefs::SetInt("Coin", 9);
  PlayerPrefs::SetString(key, text);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::GetString(key), text);
  EXPECT_EQ(PlayerPrefs::GetInt("Coin"), 9);
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefsApiTest, ::testing::Values("memory", "sqlite"));

TEST_F(PrefsTest, SavedValuesSurviveReopening) {
  Reopen();
  EXPECT_TRUE(fs::exists(db()));
  EXPECT_EQ(PlayerPrefs::DataDir(), dir_);
  PlayerPrefs::SetInt("BGM", 0);
  PlayerPrefs::SetString("GameData", "{\"Score\":12}");
  PlayerPrefs::Save();
  PlayerPrefs::SetStore(nullptr);
  EXPECT_TRUE(PlayerPrefs::DataDir().empty());
  EXPECT_FALSE(PlayerPrefs::HasKey("BGM"));  // memory store now

  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("BGM", 1), 0);
  EXPECT_EQ(PlayerPrefs::GetString("GameData"), "{\"Score\":12}");
  EXPECT_TRUE(Log::Messages(LogLevel::Warning).empty());
}

TEST_F(PrefsTest, OpenDataDirCreatesTheFolder) {
  fs::path nested = dir_ / "a" / "b";
  ASSERT_TRUE(PlayerPrefs::OpenDataDir(nested));
  EXPECT_TRUE(fs::exists(nested / PlayerPrefs::kFileName));
}

TEST_F(PrefsTest, AnUnusableFolderFallsBackToMemory) {
  std::ofstream(dir_ / "file") << "x";
  EXPECT_FALSE(PlayerPrefs::OpenDataDir(dir_ / "file" / "sub"));
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "data folder"));
  PlayerPrefs::SetInt("Coin", 3);  // the game goes on
  EXPECT_EQ(PlayerPrefs::GetInt("Coin"), 3);
}

TEST_F(PrefsTest, DefaultDataDirFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/zumbly"},
      {nullptr, "/home/p", "/home/p/.local/share/zumbly"},
      {"", "/home/p", "/home/p/.local/share/zumbly"},
      {"relative/dir", "/home/p", "/home/p/.local/share/zumbly"},  // relative values are ignored
  };
  std::string savedXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  bool hadXdg = getenv("XDG_DATA_HOME") != nullptr;
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  for (const Case& c : cases) {
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
    else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(PlayerPrefs::DefaultDataDir(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
  if (hadXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

// Ways a preferences file goes bad; each must be moved aside and replaced by an empty store.
void WriteGarbage(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < 512; ++i) out << "not a database at all ";
}

void DamagePages(const fs::path& file) {
  {
    auto store = engine::SqlitePrefsStore::Open(file);
    for (int i = 0; i < 400; ++i) store->Write("key" + std::to_string(i), std::string(200, 'v'));
    store->Flush();
  }  // closing checkpoints the log into the file
  fs::remove(fs::path(file.string() + "-wal"));
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4096 + 8);  // inside the second page, past its header
  std::string junk(3000, '\xA5');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// A sound store of ours, closed (which folds the log into the file), as raw bytes to edit.
std::string StoreBytes(const fs::path& file, const std::vector<std::pair<std::string, int32_t>>& values) {
  {
    auto store = engine::SqlitePrefsStore::Open(file);
    for (const auto& [k, v] : values) store->Write(k, v);
    store->Flush();
  }
  fs::remove(fs::path(file.string() + "-wal"));
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One byte of the header changed: the schema format number (offset 44, big-endian) reads 5,
// which SQLite answers with "unsupported file format".
void UnsupportedFormat(const fs::path& file) {
  std::string bytes = StoreBytes(file, {{"Coin", 40}, {"key1", 1}});
  bytes[47] = 5;
  WriteBytes(file, bytes);
}

// Two keys of equal length swapped in place on their leaf page: every page is well formed, so
// quick_check passes, but the index is out of order and "Coin" can no longer be found by key.
void KeysOutOfOrder(const fs::path& file) {
  std::string bytes = StoreBytes(file, {{"Apple", 1}, {"Coin", 40}, {"key1", 2}, {"Zulu", 3}});
  size_t coin = bytes.find("Coin"), zulu = bytes.find("Zulu");
  ASSERT_NE(coin, std::string::npos);
  ASSERT_NE(zulu, std::string::npos);
  bytes.replace(coin, 4, "Zulu");
  bytes.replace(zulu, 4, "Coin");
  WriteBytes(file, bytes);
  // The reproducer is what it claims to be: SQLite opens it and its quick check sees nothing.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string quick;
  sqlite3_exec(db, "PRAGMA quick_check", [](void* out, int, char** v, char**) {
    *static_cast<std::string*>(out) = v[0] ? v[0] : "";
    return 0;
  }, &quick, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(quick, "ok");
}

void ForeignDatabase(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, score REAL)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

TEST_F(PrefsTest, AnUnreadableFileIsMovedAsideAndTheGameStartsEmpty) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  } cases[] = {{"garbage", WriteGarbage},
               {"damaged pages", DamagePages},
               {"foreign table", ForeignDatabase},
               {"unsupported file format", UnsupportedFormat},
               {"keys out of order", KeysOutOfOrder}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::SetStore(nullptr);
    fs::remove(db());
    c.spoil(db());
    Log::Clear();

    ASSERT_TRUE(PlayerPrefs::OpenDataDir(dir_));
    ++n;
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "unreadable"));
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "prefs.db.corrupt-" + std::to_string(n)));
    EXPECT_TRUE(fs::exists(dir_ / ("prefs.db.corrupt-" + std::to_string(n))));  // kept for a look
    EXPECT_FALSE(PlayerPrefs::HasKey("key1"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Coin"));

    PlayerPrefs::SetInt("Coin", 11);  // and the fresh file works
    PlayerPrefs::Save();
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("Coin"), 11);
    EXPECT_EQ(Log::Messages(LogLevel::Warning).size(), 1u);  // one line says what happened
  }
}

// The child: writes four keys that must always agree, flushes, reports the value it flushed,
// and goes again, until killed. It goes on from whatever the last child left.
[[noreturn]] void RunWriter(const fs::path& dir, int reportFd) {
  Log::SetEcho(false, false);
  if (!PlayerPrefs::OpenDataDir(dir)) _exit(3);
  int32_t i = PlayerPrefs::GetInt("A", 0);
  for (;;) {
    ++i;
    const std::string digits = std::to_string(i);
    std::string big;
    while (big.size() < 9000) big += digits;  // spans several pages, so checkpoints come often
    PlayerPrefs::SetInt("A", i);
    PlayerPrefs::SetString("Big", big);
    PlayerPrefs::SetString("Text", digits);
    PlayerPrefs::SetInt("B", i);
    PlayerPrefs::Save();
    if (write(reportFd, &i, sizeof i) != sizeof i) _exit(4);
  }
}

TEST_F(PrefsTest, AKillAtAnyMomentLeavesTheLastFlushedState) {
  std::mt19937 rng(20240611);
  int32_t previous = 0;
  int committedRounds = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    PlayerPrefs::SetStore(nullptr);  // nothing of ours holds the file while the child writes
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      RunWriter(dir_, fds[1]);
    }
    close(fds[1]);
    // Every other round waits for the child's first flush, so that on a busy machine, where a
    // start-up can outlast the whole wait, kills still land among the writes; the others may
    // land in the start-up too.
    int32_t reported = previous, v = 0;
    if (round % 2 == 1 && read(fds[0], &v, sizeof v) == sizeof v) reported = v;
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 25000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

    while (read(fds[0], &v, sizeof v) == sizeof v) reported = v;
    close(fds[0]);

    Log::Clear();
    Reopen();
    int32_t a = PlayerPrefs::GetInt("A", 0);
    EXPECT_EQ(PlayerPrefs::GetInt("B", 0), a);
    EXPECT_EQ(PlayerPrefs::GetString("Text", "0"), std::to_string(a));
    std::string big = PlayerPrefs::GetString("Big");
    EXPECT_TRUE(a == 0 || big.rfind(std::to_string(a), 0) == 0);
    // Every flush the child finished is there; at most one more finished before it could say so.
    EXPECT_GE(a, reported);
    EXPECT_LE(a, reported + 1);
    EXPECT_GE(a, previous);
    EXPECT_TRUE(Log::Entries().empty()) << Log::Entries().front().message;
    if (a > previous) ++committedRounds;
    previous = a;
  }
  EXPECT_FALSE(fs::exists(dir_ / "prefs.db.corrupt-1"));
  EXPECT_GT(committedRounds, 10);  // the kills really landed among the writes
}

}  // namespace
