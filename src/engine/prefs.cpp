#include "engine/prefs.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "engine/db_file.h"
#include "engine/log.h"

namespace engine {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ memory store

std::optional<PrefValue> MemoryPrefsStore::Read(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryPrefsStore::Write(std::string_view key, const PrefValue& value) {
  ++writeCount_;
  values_.insert_or_assign(std::string(key), value);
}

void MemoryPrefsStore::Erase(std::string_view key) {
  ++writeCount_;
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void MemoryPrefsStore::EraseAll() {
  ++writeCount_;
  values_.clear();
}

// ------------------------------------------------------------------ SQLite store

namespace {

// A value column without a declared type keeps what was bound: integers stay integers and a
// text of digits stays text, so a read of the wrong kind can be told apart.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";

// Why a file could not be opened, and whether the file itself is to blame. Only a file that
// is not a sound database of ours is moved aside; a lock or a missing permission is not the
// file's fault and moving it would throw good preferences away.
struct OpenFailure {
  std::string reason;
  bool fileIsBad = false;
};

// Whether an error code blames the file. Everything SQLite reports while reading a file is the
// file's fault ("not a database", "corrupt", "unsupported file format", which comes as a plain
// SQLITE_ERROR, and the rest) except the few that say the machine or another process is in the
// way: a lock, a missing permission, a full or failing disk, no memory.
bool IsBadFileCode(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return false;
    default:
      return true;
  }
}

// Runs one statement that may return rows; gives the first column of the first row.
int RunPragma(sqlite3* db, const char* sql, std::string* firstValue) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && firstValue) {
      const unsigned char* t = sqlite3_column_text(stmt, 0);
      *firstValue = t ? reinterpret_cast<const char*>(t) : "";
    }
    first = false;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

sqlite3* TryOpen(const fs::path& file, OpenFailure& failure) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code, std::string what) -> sqlite3* {
    failure.reason = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    failure.fileIsBad = IsBadFileCode(code);
    sqlite3_close_v2(db);
    return nullptr;
  };
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);

  // Opening writes only to a new file (its journal mode, its table), and a new file lost to a
  // power cut is one that starts fresh anyway: no disk syncs for that, which on a first start
  // cost more than everything else before the first frame. Every write after is kept as before.
  if ((rc = RunPragma(db, "PRAGMA synchronous=OFF", nullptr)) != SQLITE_OK) return fail(rc, "synchronous");
  std::string mode;
  if ((rc = RunPragma(db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc, "journal mode");
  // The whole check, not quick_check: the store is small, and only the whole one finds keys out
  // of order in the index, which would make a key unfindable and have the next write add a
  // second row for it.
  std::string check;
  if ((rc = RunPragma(db, "PRAGMA integrity_check", &check)) != SQLITE_OK) return fail(rc, "integrity check");
  if (check != "ok") {
    failure.reason = "integrity check: " + check;
    failure.fileIsBad = true;
    sqlite3_close_v2(db);
    return nullptr;
  }
  if ((rc = RunPragma(db, kSchema, nullptr)) != SQLITE_OK) return fail(rc, "schema");
  // A sound database with someone else's "prefs" table is as useless to us as a corrupt one.
  for (const char* sql : {kSelect, kUpsert}) {
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) {
      failure.reason = std::string("not a preferences database: ") + sqlite3_errmsg(db);
      failure.fileIsBad = true;
      sqlite3_close_v2(db);
      return nullptr;
    }
  }
  if ((rc = RunPragma(db, "PRAGMA synchronous=NORMAL", nullptr)) != SQLITE_OK) return fail(rc, "synchronous");
  return db;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  void BindText(int i, std::string_view s) {
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::Open(const fs::path& file) {
  OpenFailure failure;
  if (sqlite3* db = TryOpen(file, failure)) return std::unique_ptr<SqlitePrefsStore>(new SqlitePrefsStore(db, file));
  if (!failure.fileIsBad) {
    Log::Error("preferences: cannot open {} ({})", file.string(), failure.reason);
    return nullptr;
  }
  std::optional<fs::path> aside = MoveDatabaseAside(file);
  if (!aside) {
    Log::Error("preferences: {} is unreadable ({}) and cannot be moved aside", file.string(), failure.reason);
    return nullptr;
  }
  Log::Warning("preferences: {} is unreadable ({}); moved it to {} and starting with empty preferences",
               file.string(), failure.reason, aside->string());
  OpenFailure second;
  if (sqlite3* db = TryOpen(file, second)) return std::unique_ptr<SqlitePrefsStore>(new SqlitePrefsStore(db, file));
  Log::Error("preferences: cannot create {} ({})", file.string(), second.reason);
  return nullptr;
}

SqlitePrefsStore::~SqlitePrefsStore() {
  Flush();
  sqlite3_close_v2(db_);
}

bool SqlitePrefsStore::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
  Log::Error("preferences: \"{}\" failed in {}: {}", sql, file_.string(), err ? err : "unknown error");
  sqlite3_free(err);
  return false;
}

void SqlitePrefsStore::BeginIfNeeded() {
  if (sqlite3_get_autocommit(db_)) Exec("BEGIN IMMEDIATE");
}

std::optional<PrefValue> SqlitePrefsStore::Read(std::string_view key) {
  Statement st(db_, kSelect);
  st.BindText(1, key);
  int rc = sqlite3_step(st.get());
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    Log::Error("preferences: reading \"{}\" failed: {}", key, sqlite3_errmsg(db_));
    return std::nullopt;
  }
  switch (sqlite3_column_type(st.get(), 0)) {
    case SQLITE_INTEGER: {
      sqlite3_int64 v = sqlite3_column_int64(st.get(), 0);
      if (v >= INT32_MIN && v <= INT32_MAX) return PrefValue(static_cast<int32_t>(v));
      Log::Warning("preferences: \"{}\" holds {}, too large for an integer preference; ignored", key, v);
      return std::nullopt;
    }
    case SQLITE_TEXT: {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
      return PrefValue(std::string(t, static_cast<size_t>(sqlite3_column_bytes(st.get(), 0))));
    }
    default:
      Log::Warning("preferences: \"{}\" holds neither an integer nor a text; ignored", key);
      return std::nullopt;
  }
}

void SqlitePrefsStore::Write(std::string_view key, const PrefValue& value) {
  BeginIfNeeded();
  Statement st(db_, kUpsert);
  st.BindText(1, key);
  if (const auto* i = std::get_if<int32_t>(&value)) sqlite3_bind_int64(st.get(), 2, *i);
  else st.BindText(2, std::get<std::string>(value));
  if (sqlite3_step(st.get()) != SQLITE_DONE)
    Log::Error("preferences: writing \"{}\" failed: {}", key, sqlite3_errmsg(db_));
}

void SqlitePrefsStore::Erase(std::string_view key) {
  BeginIfNeeded();
  Statement st(db_, kDelete);
  st.BindText(1, key);
  if (sqlite3_step(st.get()) != SQLITE_DONE)
    Log::Error("preferences: deleting \"{}\" failed: {}", key, sqlite3_errmsg(db_));
}

void SqlitePrefsStore::EraseAll() {
  BeginIfNeeded();
  Exec(kDeleteAll);
}

void SqlitePrefsStore::Flush() {
  // A failed commit keeps the transaction open where SQLite allows it, so the next Save retries.
  if (!sqlite3_get_autocommit(db_)) Exec("COMMIT");
}

// ------------------------------------------------------------------ PlayerPrefs

namespace {
struct PrefsState {
  std::unique_ptr<PrefsStore> store = std::make_unique<MemoryPrefsStore>();
  fs::path dataDir;
};
PrefsState& State() {
  static PrefsState s;
  return s;
}
}  // namespace

PrefsStore& PlayerPrefs::Store() { return *State().store; }

void PlayerPrefs::SetStore(std::unique_ptr<PrefsStore> store, const fs::path& dataDir) {
  PrefsState& s = State();
  s.store.reset();  // close (and commit) the old store before a new one may open the same file
  s.dataDir = store ? dataDir : fs::path();
  s.store = store ? std::move(store) : std::make_unique<MemoryPrefsStore>();
}

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) {
  std::optional<PrefValue> v = Store().Read(key);
  if (!v) return defaultValue;
  if (const auto* i = std::get_if<int32_t>(&*v)) return *i;
  Log::Warning("preferences: \"{}\" holds a text where an integer is expected; using {}", key, defaultValue);
  return defaultValue;
}

void PlayerPrefs::SetInt(std::string_view key, int32_t value) { Store().Write(key, value); }

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  std::optional<PrefValue> v = Store().Read(key);
  if (!v) return std::string(defaultValue);
  if (auto* s = std::get_if<std::string>(&*v)) return std::move(*s);
  Log::Warning("preferences: \"{}\" holds an integer where a text is expected; using \"{}\"", key, defaultValue);
  return std::string(defaultValue);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  Store().Write(key, std::string(value));
}

bool PlayerPrefs::HasKey(std::string_view key) { return Store().Read(key).has_value(); }
void PlayerPrefs::DeleteKey(std::string_view key) { Store().Erase(key); }
void PlayerPrefs::DeleteAll() { Store().EraseAll(); }
void PlayerPrefs::Save() { Store().Flush(); }

fs::path PlayerPrefs::DefaultDataDir() {
#if defined(__EMSCRIPTEN__)
  // The page mounts its IndexedDB store here before the game starts, and writes it out when it
  // is hidden (web/index.html).
  return fs::path("/data");
#endif
  // Relative values of XDG_DATA_HOME are to be ignored, as the base-directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "zumbly";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  if (home && *home) return fs::path(home) / ".local" / "share" / "zumbly";
  Log::Warning("preferences: no home folder known; keeping data in ./zumbly-data");
  return fs::path("zumbly-data");
}

bool PlayerPrefs::OpenDataDir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    Log::Error("preferences: cannot create the data folder {} ({}); preferences will not be kept",
               dir.string(), ec.message());
    SetStore(nullptr);
    return false;
  }
  SetStore(nullptr);  // close any file first: the same one may be opened again
  std::unique_ptr<SqlitePrefsStore> store = SqlitePrefsStore::Open(dir / kFileName);
  if (!store) {
    Log::Error("preferences: keeping preferences in memory only; they will not be kept");
    return false;
  }
  Log::Info("preferences: {}", store->file().string());
  SetStore(std::move(store), dir);
  return true;
}

const fs::path& PlayerPrefs::DataDir() { return State().dataDir; }

}  // namespace engine
