// Stored preferences: integers and texts by key, kept on the device between runs.
//
// The game talks to the static PlayerPrefs; what sits behind it is a swappable store. Tests and
// the headless game use the in-memory store (the default); the desktop game opens a SQLite file
// in its data folder. Writes go into an open transaction and Save() commits it, so a kill at any
// moment leaves the state of the last Save(), never half of one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace engine {

using PrefValue = std::variant<int32_t, std::string>;

class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  // Absent keys give nullopt. A stored value of a kind the game never writes (a real number, a
  // blob, an integer past 32 bits) reads as absent, with a warning.
  virtual std::optional<PrefValue> Read(std::string_view key) = 0;
  virtual void Write(std::string_view key, const PrefValue& value) = 0;
  virtual void Erase(std::string_view key) = 0;
  virtual void EraseAll() = 0;
  // Makes every write so far durable as one step.
  virtual void Flush() = 0;
};

// Keeps everything in a map; nothing survives the process. Counts writes and flushes so tests
// can tell whether something was stored at all.
class MemoryPrefsStore : public PrefsStore {
 public:
  std::optional<PrefValue> Read(std::string_view key) override;
  void Write(std::string_view key, const PrefValue& value) override;
  void Erase(std::string_view key) override;
  void EraseAll() override;
  void Flush() override { ++flushCount_; }

  int writeCount() const { return writeCount_; }
  int flushCount() const { return flushCount_; }
  const std::map<std::string, PrefValue, std::less<>>& values() const { return values_; }

 private:
  std::map<std::string, PrefValue, std::less<>> values_;
  int writeCount_ = 0;
  int flushCount_ = 0;
};

// One SQLite file, one table of (key, value). The journal is a write-ahead log with
// synchronous=NORMAL: a commit is in the log, handed to the OS, before Flush() returns, so a
// killed or crashed process keeps every flushed state; only a power cut can drop the newest
// commits, and even then the file opens consistent. That spares a disk sync on every coin.
class SqlitePrefsStore : public PrefsStore {
 public:
  // Opens (or creates) the file. A file that is not a readable database is moved aside to
  // "<name>.corrupt-<n>" and a fresh one started; nullptr only when no file can be used at all.
  static std::unique_ptr<SqlitePrefsStore> Open(const std::filesystem::path& file);
  ~SqlitePrefsStore() override;  // an orderly close commits what is pending

  std::optional<PrefValue> Read(std::string_view key) override;
  void Write(std::string_view key, const PrefValue& value) override;
  void Erase(std::string_view key) override;
  void EraseAll() override;
  void Flush() override;

  const std::filesystem::path& file() const { return file_; }

 private:
  SqlitePrefsStore(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
  bool Exec(const char* sql);
  void BeginIfNeeded();

  sqlite3* db_;
  std::filesystem::path file_;
};

class PlayerPrefs {
 public:
  static constexpr const char* kFileName = "prefs.db";

  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static void SetInt(std::string_view key, int32_t value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Commits every change since the last Save().
  static void Save();

  // The folder the game keeps its files in: $XDG_DATA_HOME/zumbly, else ~/.local/share/zumbly.
  static std::filesystem::path DefaultDataDir();
  // Creates the folder if needed and opens "prefs.db" in it. On failure the game goes on with an
  // in-memory store (logged as an error) and false is returned.
  static bool OpenDataDir(const std::filesystem::path& dir);
  // The folder opened by OpenDataDir; empty while the store is in memory.
  static const std::filesystem::path& DataDir();

  // Replaces the store (the old one is closed, which commits it). Passing nullptr, or never
  // calling this, gives a fresh in-memory store. `dataDir`: the folder the store keeps its file
  // in (a store that stands for a folder's file, as OpenDataDir's), whose other files the game
  // keeps beside it; none for a store of no folder.
  static void SetStore(std::unique_ptr<PrefsStore> store, const std::filesystem::path& dataDir = {});
  static PrefsStore& Store();
};

}  // namespace engine
