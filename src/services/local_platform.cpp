/*
 * Keeps local players, their scores, rankings and cloud slots in one SQLite store and answers
 * service calls from it before they return. Open picks the store: the given file, a fresh one
 * after moving an unreadable one aside, or memory. Login must come first, since it sets the player
 * id that the score, board and cloud calls work for. A report writes the raw score, the player's
 * best per period and the tally counts in one transaction. Board then reads a window of the bests
 * in index order and works out ranks from positions or from the tallies, which are right only
 * while they match the entries.
 */
#include "services/local_platform.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <system_error>

#include "engine/db_file.h"
#include "engine/log.h"
#include "engine/utf8.h"

namespace zumbly {

namespace fs = std::filesystem;
using engine::Log;

namespace {

// Written into `meta` of a new store and compared at every later open. Changing it makes TryOpen
// reject existing files as foreign, and Open then moves them aside.
constexpr const char* kAppName = "zumbly-services";
// The tally rows on disk are laid out by this number and by kLevelBits, so changing either calls
// for recounting the tallies of existing stores.
constexpr int kLevels = 6;     // tally levels: a score's slot at level L is score >> (6 L)
constexpr int kLevelBits = 6;  // 64 slots under each slot of the level above
// Counted in decoded code points, not bytes.
constexpr size_t kMaxNameChars = 24;

// Run in order, and only on a file without tables. An existing store never gets a changed
// statement, so a change here has to come with a new kSchemaVersion.
constexpr const char* kSchema[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID",
    "CREATE TABLE players(id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL UNIQUE, created INTEGER NOT NULL) WITHOUT ROWID",
    // Every report as it came.
    "CREATE TABLE scores(board TEXT NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL, at INTEGER NOT NULL)",
    // Each player's best of a period; `neg` = -score so that one ascending index walks the board
    // in its order (best first, earlier first among equals).
    "CREATE TABLE entries(board TEXT NOT NULL, cycle INTEGER NOT NULL, period INTEGER NOT NULL, player TEXT NOT NULL,"
    " score INTEGER NOT NULL, neg INTEGER NOT NULL, at INTEGER NOT NULL, PRIMARY KEY(board, cycle, period, player)) WITHOUT ROWID",
    "CREATE INDEX entries_order ON entries(board, cycle, period, neg, at, player)",
    // How many entries of a period fall in each slot of each level.
    "CREATE TABLE tally(board TEXT NOT NULL, cycle INTEGER NOT NULL, period INTEGER NOT NULL, level INTEGER NOT NULL,"
    " slot INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY(board, cycle, period, level, slot)) WITHOUT ROWID",
    "CREATE TABLE cloud(player TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(player, key)) WITHOUT ROWID",
};

// The numeric values of these cycles are stored in `entries` and `tally`, so renumbering the enum
// would cut stored boards off from their cycle.
constexpr LeaderboardUpdateCycle kCycles[] = {LeaderboardUpdateCycle::Daily, LeaderboardUpdateCycle::Weekly,
                                              LeaderboardUpdateCycle::AllTime};

// Numbers the period a moment belongs to; two scores compete on a board only when their numbers
// match. Days are counted from the epoch, so they change at midnight UTC, not local time.
int64_t PeriodOf(LeaderboardUpdateCycle cycle, int64_t atMs) {
  // Plain integer division rounds toward zero, which would put the last day before 1970 into day
  // 0. The offset rounds down instead: -1 ms gives -86400000 / 86400000 = day -1.
  int64_t day = atMs >= 0 ? atMs / 86400000 : (atMs - 86399999) / 86400000;
  switch (cycle) {
    case LeaderboardUpdateCycle::Daily: return day;
    // Adding 3 makes weeks start on Monday: Sunday 1970-01-04 is day 3 and gives 6 / 7 = week 0,
    // Monday is day 4 and gives 7 / 7 = week 1. The negative branch rounds down in the same way.
    case LeaderboardUpdateCycle::Weekly: return day + 3 >= 0 ? (day + 3) / 7 : (day - 3) / 7;  // 1970-01-01 was a Thursday
    case LeaderboardUpdateCycle::AllTime: return 0;
  }
  return 0;
}

const char* CycleWord(LeaderboardUpdateCycle c) {
  switch (c) {
    case LeaderboardUpdateCycle::Daily: return "Daily";
    case LeaderboardUpdateCycle::Weekly: return "Weekly";
    case LeaderboardUpdateCycle::AllTime: return "All Time";
  }
  return "";
}

// Tells a file whose content is unusable from a passing trouble such as a lock or a missing
// permission; only the first lets Open move the file aside. The low byte of an extended code is
// its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
bool IsBadFileCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Tries the account database, then the environment, then a fixed word, so the answer is never
// empty. It may still hold characters that CleanName drops.
std::string SystemUserName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER"); u && *u) return u;
  return "Player";
}

// Makes "local-" and 16 random hex digits. Nothing here checks for a duplicate; the primary key of
// `players` would refuse it.
std::string NewPlayerId() {
  std::random_device rd;
  std::mt19937_64 g((static_cast<uint64_t>(rd()) << 32) ^ rd());
  static const char* hex = "0123456789abcdef";
  std::string id = "local-";
  for (int i = 0; i < 16; ++i) id += hex[g() & 15];
  return id;
}

}  // namespace

// ------------------------------------------------------------------ the database

// One connection with its statements prepared once; every value goes in through a bind.
struct LocalPlatform::Db {
  sqlite3* db = nullptr;
  // Owns the prepared statements, which live until the connection closes.
  std::map<const char*, sqlite3_stmt*> cache;

  // Statements go before the connection: with some still open, sqlite3_close_v2 would only put the
  // closing off.
  ~Db() {
    for (auto& [sql, s] : cache) sqlite3_finalize(s);
    if (db) sqlite3_close_v2(db);
  }

  // A short loan of a cached statement. The destructor resets it, which ends its read and readies
  // it for the next user. Two live Query objects for the same SQL would share one cursor and one
  // set of bindings, so a loop must let each go before asking again.
  class Query {
   public:
    explicit Query(sqlite3_stmt* s) : s_(s) {}
    // A copy would reset the shared statement while the other still reads it. Q can still return a
    // Query by value because C++17 builds the result in place.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query() {
      if (s_) {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
      }
    }
    // Returns the object so that binds chain. On a temporary, the whole chain up to Run finishes
    // before the destructor resets the statement. With a null statement SQLite answers misuse and
    // Row or Run then give false.
    Query& Bind(int i, int64_t v) {
      sqlite3_bind_int64(s_, i, v);
      return *this;
    }
    Query& Bind(int i, const std::string& v) {
      // SQLITE_TRANSIENT makes SQLite take its own copy, so `v` may be gone by the time the
      // statement is stepped.
      sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return *this;
    }
    // False means either no more rows or an error; callers that must tell them apart ask Ok
    // afterwards.
    bool Row() {
      if (!s_) return false;
      rc_ = sqlite3_step(s_);
      return rc_ == SQLITE_ROW;
    }
    // Runs a statement that returns no rows; true when it completed.
    bool Run() {
      if (!s_) return false;
      rc_ = sqlite3_step(s_);
      return rc_ == SQLITE_DONE;
    }
    // After Row has returned false, true here means the rows simply ended. Before the first step
    // it is false.
    bool Ok() const { return s_ && (rc_ == SQLITE_DONE || rc_ == SQLITE_ROW); }
    int64_t Int(int c) const { return sqlite3_column_int64(s_, c); }
    std::string Text(int c) const {
      const unsigned char* t = sqlite3_column_text(s_, c);
      // The length comes from SQLite rather than from a terminator, so text with zero bytes inside
      // is kept whole. NULL becomes an empty string.
      return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s_, c))) : std::string();
    }

   private:
    sqlite3_stmt* s_;
    int rc_ = SQLITE_OK;
  };

  // `sql` must be a string literal: statements are cached by its address.
  Query Q(const char* sql) {
    auto it = cache.find(sql);
    if (it == cache.end()) {
      sqlite3_stmt* s = nullptr;
      // A statement that fails to prepare is not cached, so the next call tries again. The caller
      // gets a Query without a statement, whose Row, Run and Ok are all false.
      if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        Log::Error("game services: cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db));
        return Query(nullptr);
      }
      it = cache.emplace(sql, s).first;
    }
    return Query(it->second);
  }

  bool Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    // The message must be logged before it is freed; sqlite3_free accepts null, so the fallback
    // needs no branch of its own.
    Log::Error("game services: \"{}\" failed: {}", sql, err ? err : sqlite3_errmsg(db));
    sqlite3_free(err);
    return false;
  }
};

namespace {

struct OpenFailure {
  std::string reason;
  bool fileIsBad = false;
};

// Runs any single statement to its end and keeps the first column of the first row. `out` may be
// null, and it stays untouched when there is no row or the prepare fails. A normal end is turned
// into SQLITE_OK, so callers have one value to compare with.
int PragmaText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (first && out) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      *out = t ? reinterpret_cast<const char*>(t) : "";
    }
    first = false;
  }
  sqlite3_finalize(s);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Opens `file` (":memory:" included) as a services store of this version, making the schema in
// a new or empty file. Null with the reason otherwise.
sqlite3* TryOpen(const std::string& file, OpenFailure& failure) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Takes the message from the connection before closing it. Closing also rolls back an unfinished
  // schema transaction, so a failed creation leaves no half-made tables. `bad` marks files that
  // SQLite can read but this store cannot use.
  auto fail = [&](int code, const std::string& what, bool bad) -> sqlite3* {
    failure.reason = what + (code != SQLITE_OK ? std::string(": ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)) : "");
    failure.fileIsBad = bad || IsBadFileCode(code);
    sqlite3_close_v2(db);
    return nullptr;
  };
  if (rc != SQLITE_OK) return fail(rc, "open", false);
  // Needed for detailed codes in the messages; IsBadFileCode strips the detail again.
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);  // another local player's game may be writing a report
  // Opening writes only to a new file (its journal mode, its schema), and a new file lost to a
  // power cut is one that starts fresh anyway: no disk syncs for that (they cost a first start
  // more than everything else before its first frame). Every write after is kept as before.
  auto synced = [&]() -> sqlite3* {
    // Must run outside a transaction, as SQLite refuses to change this setting inside one. That is
    // why the new-file path calls it after its COMMIT.
    int r = PragmaText(db, "PRAGMA synchronous=NORMAL", nullptr);
    return r == SQLITE_OK ? db : fail(r, "synchronous", false);
  };
  if ((rc = PragmaText(db, "PRAGMA synchronous=OFF", nullptr)) != SQLITE_OK) return fail(rc, "synchronous", false);
  // The mode that SQLite answers with is not looked at: a database in memory stays in mode
  // "memory", and that is no failure here.
  if ((rc = PragmaText(db, "PRAGMA journal_mode=WAL", nullptr)) != SQLITE_OK) return fail(rc, "journal mode", false);
  std::string check;
  if ((rc = PragmaText(db, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc, "integrity check", false);
  if (check != "ok") return fail(SQLITE_OK, "integrity check: " + check, true);

  std::string tables, version, app;
  if ((rc = PragmaText(db, "SELECT count(*) FROM sqlite_master", &tables)) != SQLITE_OK) return fail(rc, "schema", false);
  if ((rc = PragmaText(db, "PRAGMA user_version", &version)) != SQLITE_OK) return fail(rc, "schema version", false);
  if (tables == "0") {
    // Tables, index, app name and version are committed together, so an interrupted first start
    // leaves an empty file that the next start fills again.
    if ((rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc, "schema", false);
    for (const char* sql : kSchema)
      if ((rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc, "schema", false);
    sqlite3_stmt* s = nullptr;
    // A failed prepare leaves `s` null; the step then returns an error, so one check after it
    // covers the prepare, the bind and the insert.
    sqlite3_prepare_v2(db, "INSERT INTO meta(key, value) VALUES('app', ?1)", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, kAppName, -1, SQLITE_STATIC);
    rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return fail(rc, "schema", false);
    std::string setVersion = "PRAGMA user_version=" + std::to_string(LocalPlatform::kSchemaVersion);
    if ((rc = sqlite3_exec(db, setVersion.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc, "schema", false);
    if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc, "schema", false);
    return synced();
  }
  PragmaText(db, "SELECT value FROM meta WHERE key = 'app'", &app);  // fails on someone else's file: app stays empty
  if (app != kAppName) return fail(SQLITE_OK, "not a game-services store", true);
  // There is no upgrade path: a store of an older or newer version counts as unusable, and Open
  // moves it aside and starts new boards.
  if (version != std::to_string(LocalPlatform::kSchemaVersion))
    return fail(SQLITE_OK, "schema version " + version + ", this game reads " + std::to_string(LocalPlatform::kSchemaVersion), true);
  return synced();
}

}  // namespace

std::unique_ptr<LocalPlatform> LocalPlatform::Open(Options o) {
  fs::path file = o.file;
  auto db = std::make_unique<Db>();
  OpenFailure failure;
  if (file.empty()) {
    db->db = TryOpen(":memory:", failure);
  } else {
    db->db = TryOpen(file.string(), failure);
    // Only a file with unusable content is moved. One that is merely locked or not writable stays
    // where it is, and this run uses memory instead.
    if (!db->db && failure.fileIsBad) {
      if (std::optional<fs::path> aside = engine::MoveDatabaseAside(file)) {
        Log::Warning("game services: {} is unreadable ({}); moved it to {} and starting new boards", file.string(),
                     failure.reason, aside->string());
        db->db = TryOpen(file.string(), failure);
      } else {
        failure.reason += ", and it cannot be moved aside";
      }
    }
    if (!db->db) {
      Log::Error("game services: cannot use {} ({}); the boards live in memory for this run", file.string(), failure.reason);
      // An empty path records that this run has no file behind it.
      file.clear();
      db->db = TryOpen(":memory:", failure);
    }
  }
  return std::unique_ptr<LocalPlatform>(new LocalPlatform(std::move(db), std::move(file), std::move(o)));
}

LocalPlatform::LocalPlatform(std::unique_ptr<Db> db, fs::path file, Options o)
    : db_(std::move(db)), file_(std::move(file)), options_(std::move(o)) {}

// Defined here because deleting the unique_ptr's Db needs the complete type, which this source
// defines.
LocalPlatform::~LocalPlatform() = default;

// A clock passed in the options replaces the system's. Its value decides which day and week a
// report counts for and which boards are shown.
int64_t LocalPlatform::NowMs() const {
  if (options_.nowMs) return options_.nowMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Gives the form in which names are stored and compared. A run of control characters becomes one
// blank, and blanks at the ends go: "\tAnn\n\nLee " becomes "Ann Lee". Blanks typed inside the
// name are kept as they are. The result is empty when nothing usable remains.
std::string LocalPlatform::CleanName(const std::string& name) {
  // Decoded strictly, so broken or disguised bytes (overlongs, surrogates) become U+FFFD and go.
  std::u32string out;
  for (char32_t c : engine::DecodeUtf8(name)) {
    if (out.size() >= kMaxNameChars) break;
    if (c == engine::kReplacementCharacter) continue;
    if (c == U' ' && out.empty()) continue;  // leading blanks go now, so they use none of the 24
    bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    if (!control) out += c;
    else if (!out.empty() && out.back() != U' ') out += U' ';
  }
  size_t b = out.find_first_not_of(U' '), e = out.find_last_not_of(U' ');
  return b == std::u32string::npos ? std::string() : engine::EncodeUtf8(out.substr(b, e - b + 1));
}

// ------------------------------------------------------------------ sign-in and players

std::string LocalPlatform::ResolvePlayer(const std::string& wanted, std::string& why) {
  Db& d = *db_;
  std::string name = CleanName(wanted);
  // Tells a name that cleaned away to nothing from no name at all; only the latter may fall
  // through to the default player.
  if (!wanted.empty() && name.empty()) {
    why = "the player name is empty once cleaned";
    return {};
  }
  if (!name.empty()) {
    auto q = d.Q("SELECT id FROM players WHERE name = ?1");
    if (q.Bind(1, name).Row()) return q.Text(0);
  } else {
    // The join ignores a stored default whose player row does not exist, and a new default is then
    // made.
    auto q = d.Q("SELECT p.id FROM meta m JOIN players p ON p.id = m.value WHERE m.key = 'default_player'");
    if (q.Row()) return q.Text(0);
    name = CleanName(SystemUserName());
    if (name.empty()) name = "Player";
    // A name already taken by a player made with --player still gets a default of its own.
    std::string base = name;
    // Tries "Ann", "Ann 2", "Ann 3" and so on until a name is free, since `players.name` is
    // unique.
    for (int n = 2;; ++n) {
      auto taken = d.Q("SELECT 1 FROM players WHERE name = ?1");
      if (!taken.Bind(1, name).Row()) break;
      name = base + " " + std::to_string(n);
    }
  }
  std::string id = NewPlayerId();
  if (!d.Exec("BEGIN IMMEDIATE")) {
    why = "the store is busy";
    return {};
  }
  bool ok = d.Q("INSERT INTO players(id, name, created) VALUES(?1, ?2, ?3)").Bind(1, id).Bind(2, name).Bind(3, NowMs()).Run();
  // Only a player made without a requested name becomes the default. It is stored with the player
  // row in one transaction, so the default never points to a player that was not saved.
  if (ok && wanted.empty())
    ok = d.Q("INSERT OR REPLACE INTO meta(key, value) VALUES('default_player', ?1)").Bind(1, id).Run();
  if (!ok || !d.Exec("COMMIT")) {
    d.Exec("ROLLBACK");
    why = std::string("cannot store the new player: ") + sqlite3_errmsg(d.db);
    return {};
  }
  Log::Info("game services: new local player \"{}\" ({})", name, id);
  return id;
}

// Finds or creates the player and calls back before returning. An empty playerId_ afterwards means
// the sign-in failed.
void LocalPlatform::Login(LoginCallback callback) {
  std::string why;
  playerId_ = ResolvePlayer(options_.player, why);
  // The chosen name applies only to the default player; a player picked through the options keeps
  // the name they were picked by. A refused name is logged and does not fail the sign-in.
  if (!playerId_.empty() && options_.player.empty() && chosenName) {
    std::string chosen = chosenName();
    if (!chosen.empty() && CleanName(chosen) != PlayerName() && !SetPlayerName(chosen))
      Log::Warning("game services: the chosen name \"{}\" cannot be used (empty once cleaned, or another local "
                   "player's); keeping \"{}\"", CleanName(chosen), PlayerName());
  }
  if (callback) callback(!playerId_.empty(), playerId_.empty() ? why : "local player " + PlayerName());
}

std::string LocalPlatform::PlayerName() const {
  if (playerId_.empty()) return {};
  auto q = db_->Q("SELECT name FROM players WHERE id = ?1");
  return q.Bind(1, playerId_).Row() ? q.Text(0) : std::string();
}

bool LocalPlatform::SetPlayerName(const std::string& wanted) {
  std::string name = CleanName(wanted);
  if (playerId_.empty() || name.empty()) return false;
  // Leaving out the player's own row lets them set the name they already have. The unique column
  // still refuses the update if another process takes the name after this check.
  auto taken = db_->Q("SELECT 1 FROM players WHERE name = ?1 AND id <> ?2");
  if (taken.Bind(1, name).Bind(2, playerId_).Row()) return false;
  return db_->Q("UPDATE players SET name = ?1 WHERE id = ?2").Bind(1, name).Bind(2, playerId_).Run();
}

void LocalPlatform::SetPlayerName(const std::string& name, PlayerNameCallback callback) {
  const bool ok = SetPlayerName(name);
  if (ok) Log::Info("game services: the local player is now \"{}\"", PlayerName());
  else Log::Warning("game services: the name \"{}\" cannot be used (empty once cleaned, another local player's, or "
                    "no one signed in); keeping \"{}\"", CleanName(name), PlayerName());
  if (callback) callback(ok, PlayerName());
}

// Ids without a stored player are skipped, so the answer can be shorter than the request. Match
// results by Id, not by position.
std::vector<UserProfile> LocalPlatform::Profiles(const std::vector<std::string>& userIDs) {
  std::vector<UserProfile> out;
  for (const std::string& id : userIDs) {
    auto q = db_->Q("SELECT name FROM players WHERE id = ?1");
    if (!q.Bind(1, id).Row()) continue;
    UserProfile p;
    p.Id = id;
    p.UserName = q.Text(0);
    p.State = id == playerId_ ? PlatformUserState::Online : PlatformUserState::Offline;
    out.push_back(std::move(p));
  }
  return out;
}

void LocalPlatform::LoadUsers(const std::vector<std::string>& userIDs, UsersCallback callback) {
  if (!callback) return;
  if (!Authenticated()) return callback(nullptr);
  std::vector<UserProfile> out = Profiles(userIDs);
  // The callback gets a pointer to a local vector and must copy what it wants to keep.
  callback(&out);
}

// ------------------------------------------------------------------ boards

namespace {
// Names one ranking: a board within one day, one week or all time. It matches the leading columns
// of the primary keys of `entries` and `tally`.
struct Key {
  std::string board;
  int64_t cycle, period;
};

// Entries of the period that are strictly better than `score`: the sum, level by level, of
// the slots above the score's own slot under the same parent. One statement for all levels.
int64_t CountAbove(LocalPlatform::Db& d, const Key& k, int64_t score) {
  // One range lookup per level, each along the primary key; made once from fixed parts.
  static const std::string sql = [] {
    std::string text = "SELECT 0";
    // Parameters 1 to 3 hold the key, and each level then takes two: level 0 uses ?4 and ?5, level
    // 5 uses ?14 and ?15. The binds below follow the same numbering. An empty range sums to NULL,
    // which would blank the whole total without coalesce.
    for (int level = 0; level < kLevels; ++level)
      text += " + coalesce((SELECT sum(n) FROM tally WHERE board = ?1 AND cycle = ?2 AND period = ?3 AND level = " +
              std::to_string(level) + " AND slot > ?" + std::to_string(4 + 2 * level) + " AND slot < ?" + std::to_string(5 + 2 * level) +
              "), 0)";
    return text;
  }();
  // Statements are cached by address, and the static string keeps its buffer in place for the
  // whole run.
  auto q = d.Q(sql.c_str());
  q.Bind(1, k.board).Bind(2, k.cycle).Bind(3, k.period);
  // For score 100, level 0 counts slots 101 to 127, level 1 slots 2 to 63 (scores 128 to 4095),
  // and level 2 slots 1 to 63 (scores 4096 to 262143). The ranges join without gap or overlap, so
  // each better score counts once.
  for (int level = 0; level < kLevels; ++level) {
    int shift = level * kLevelBits;
    int64_t lo = score >> shift;
    // The first slot under the next parent, excluded by the query. The top level has no parent, so
    // its range is open upward and large scores still count.
    int64_t hi = level + 1 < kLevels ? ((score >> (shift + kLevelBits)) + 1) << kLevelBits : INT64_MAX;
    q.Bind(4 + 2 * level, lo).Bind(5 + 2 * level, hi);
  }
  return q.Row() ? q.Int(0) : 0;
}

// Adds `delta` to the one slot per level that holds the score: 100 falls in slot 100 at level 0,
// slot 1 at level 1 and slot 0 above. On failure the lower levels may have changed already, so the
// caller must roll back.
bool AddTally(LocalPlatform::Db& d, const Key& k, int64_t score, int64_t delta) {
  for (int level = 0; level < kLevels; ++level) {
    auto q = d.Q(
        "INSERT INTO tally(board, cycle, period, level, slot, n) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
        " ON CONFLICT(board, cycle, period, level, slot) DO UPDATE SET n = n + excluded.n");
    if (!q.Bind(1, k.board).Bind(2, k.cycle).Bind(3, k.period).Bind(4, level).Bind(5, score >> (level * kLevelBits)).Bind(6, delta).Run())
      return false;
  }
  return true;
}

// What ordering and ranking need of an entry; `at` decides the order among equal scores but not
// the rank.
struct Row {
  std::string player;
  int64_t score, at;
};
}  // namespace

// Stores one report and updates the three period boards. It opens no transaction: the caller holds
// one and must roll back on false, or entries and tallies drift apart.
bool LocalPlatform::AddScore(const std::string& board, const std::string& player, int64_t score, int64_t atMs) {
  Db& d = *db_;
  if (!d.Q("INSERT INTO scores(board, player, score, at) VALUES(?1, ?2, ?3, ?4)").Bind(1, board).Bind(2, player).Bind(3, score).Bind(4, atMs).Run())
    return false;
  for (LeaderboardUpdateCycle c : kCycles) {
    Key k{board, static_cast<int64_t>(c), PeriodOf(c, atMs)};
    auto old = d.Q("SELECT score FROM entries WHERE board = ?1 AND cycle = ?2 AND period = ?3 AND player = ?4");
    std::optional<int64_t> previous;
    if (old.Bind(1, k.board).Bind(2, k.cycle).Bind(3, k.period).Bind(4, player).Row()) previous = old.Int(0);
    // An equal score changes nothing either, so the entry keeps its earlier time and its place
    // ahead of later equals.
    if (previous && *previous >= score) continue;  // a board keeps the best of the period
    // The old best leaves the tallies before the new one enters, so a player counts once per
    // period. Going from 100 to 130 moves one from slot 100 to 130 at level 0 and from slot 1 to 2
    // at level 1; higher up the two changes cancel out in slot 0.
    if (previous && !AddTally(d, k, *previous, -1)) return false;
    if (!AddTally(d, k, score, +1)) return false;
    auto put = d.Q("INSERT OR REPLACE INTO entries(board, cycle, period, player, score, neg, at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!put.Bind(1, k.board).Bind(2, k.cycle).Bind(3, k.period).Bind(4, player).Bind(5, score).Bind(6, -score).Bind(7, atMs).Run())
      return false;
  }
  return true;
}

void LocalPlatform::ReportLeaderboard(const std::string& id, int64_t score, ReportCallback callback) {
  // An empty game name turns off the check for repeats, so every such report is stored.
  ReportGameScore(id, score, {}, std::move(callback));
}

void LocalPlatform::ReportGameScore(const std::string& id, int64_t score, const std::string& game, ReportCallback callback) {
  bool ok = false;
  if (!Authenticated()) {
    Log::Warning("game services: a score was reported before sign-in; dropped");
  } else if (id != kScoreLeaderboardId) {
    Log::Warning("game services: no leaderboard \"{}\"", id);
  } else if (score < 0) {
    Log::Warning("game services: a negative score ({}) was reported; dropped", score);
  } else if (db_->Exec("BEGIN IMMEDIATE")) {
    // The write lock is taken before the last game is read, so no other process can write between
    // the check and the insert.
    Db& d = *db_;
    // One row of `meta` per player: "reported_game <player id>", the last game stored.
    const std::string key = "reported_game " + playerId_;
    // Only the latest game is remembered: after games A and B, a second report of A would be
    // stored as new.
    bool again = false;
    if (!game.empty()) {
      auto last = d.Q("SELECT value FROM meta WHERE key = ?1");
      again = last.Bind(1, key).Row() && last.Text(0) == game;
    }
    if (again) {
      Log::Info("game services: the score {} of this game is stored already", score);
      // Nothing was written, but the transaction must still end. A repeated report answers
      // success, because its score is in the store.
      ok = d.Exec("COMMIT");
    } else {
      // The score and the game's name commit together. After a kill, either both are there and the
      // repeat is recognised, or neither is and the repeat stores the score.
      ok = AddScore(id, playerId_, score, NowMs()) &&
           (game.empty() || d.Q("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)").Bind(1, key).Bind(2, game).Run()) &&
           d.Exec("COMMIT");
    }
    if (!ok) {
      Log::Warning("game services: the score {} could not be stored: {}", score, sqlite3_errmsg(db_->db));
      // Also needed after a failed COMMIT, which can leave the transaction open and make the next
      // BEGIN fail.
      db_->Exec("ROLLBACK");
    }
  }
  if (callback) callback(ok);
}

// With `around` empty it returns the top `rows` entries, otherwise a window of up to `rows` with
// that player in it. A player without a score gets no rows and rank 0; nullopt is returned when a
// query for the rows fails.
std::optional<LeaderboardData> LocalPlatform::Board(LeaderboardUpdateCycle cycle, int32_t rows, const std::string& around) {
  Db& d = *db_;
  // The period comes from the present moment, so a daily board starts empty each day while older
  // entries stay in the table.
  Key k{kScoreLeaderboardId, static_cast<int64_t>(cycle), PeriodOf(cycle, NowMs())};
  LeaderboardData out;
  out.Id = kScoreLeaderboardId;
  out.Title = std::string("Score (") + CycleWord(cycle) + ")";
  out.UserID = around;
  // Also keeps `rows - 1` from going negative before it is turned into an unsigned size below.
  if (rows <= 0) return out;

  std::optional<Row> me;
  if (!around.empty()) {
    auto q = d.Q("SELECT score, at FROM entries WHERE board = ?1 AND cycle = ?2 AND period = ?3 AND player = ?4");
    if (q.Bind(1, k.board).Bind(2, k.cycle).Bind(3, k.period).Bind(4, around).Row()) me = Row{around, q.Int(0), q.Int(1)};
    // No row is fine here and means no score yet; only a failed query gives up.
    if (!q.Ok()) return std::nullopt;
  }

  std::vector<Row> window;
  if (around.empty()) {
    // The order is that of the index entries_order, so SQLite can stop after `rows` entries
    // without sorting the board.
    auto q = d.Q("SELECT player, score, at FROM entries WHERE board = ?1 AND cycle = ?2 AND period = ?3 ORDER BY neg, at, player LIMIT ?4");
    q.Bind(1, k.board).Bind(2, k.cycle).Bind(3, k.period).Bind(4, rows);
    while (q.Row()) window.push_back({q.Text(0), q.Int(1), q.Int(2)});
    if (!q.Ok()) return std::nullopt;
  } else if (me) {
    std::vector<Row> before, after;
    if (rows > 1) {
    // Walks away from the player toward better entries, so before[0] is the nearest one.
    auto b = d.Q(
        "SELECT player, score, at FROM entries WHERE board = ?1 AND cycle = ?2 AND period = ?3 AND (neg, at, player) < (?4, ?5, ?6)"
        " ORDER BY neg DESC, at DESC, player DESC LIMIT ?7");
    // Each side fetches up to `rows - 1`, because at an edge of the board one side may have to
    // fill the whole window.
    b.Bind(1, k.board).Bind(2, k.cycle).Bind(3, k.period).Bind(4, -me->score).Bind(5, me->at).Bind(6, around).Bind(7, rows - 1);
    while (b.Row()) before.push_back({b.Text(0), b.Int(1), b.Int(2)});
    auto a = d.Q(
        "SELECT player, score, at FROM entries WHERE board = ?1 AND cycle = ?2 AND period = ?3 AND (neg, at, player) > (?4, ?5, ?6)"
        " ORDER BY neg, at, player LIMIT ?7");
    a.Bind(1, k.board).Bind(2, k.cycle).Bind(3, k.period).Bind(4, -me->score).Bind(5, me->at).Bind(6, around).Bind(7, rows - 1);
    while (a.Row()) after.push_back({a.Text(0), a.Int(1), a.Int(2)});
    if (!a.Ok() || !b.Ok()) return std::nullopt;
    }
    // Centred where the board allows; at its top or bottom the window slides to stay full.
    size_t others = static_cast<size_t>(rows - 1);
    // For 5 rows there are 4 others, 2 on each side. With nobody above, nAfter starts at 2,
    // nBefore is 0, and the last line raises nAfter to 4. For 4 rows the odd one goes below the
    // player.
    size_t nAfter = std::min(after.size(), others - others / 2);
    size_t nBefore = std::min(before.size(), others - nAfter);
    nAfter = std::min(after.size(), others - nBefore);
    // `before` is nearest first, so it is added backwards to keep the window in rank order.
    for (size_t i = nBefore; i-- > 0;) window.push_back(before[i]);
    window.push_back(*me);
    window.insert(window.end(), after.begin(), after.begin() + static_cast<long>(nAfter));
  }

  // A rank is one more than the number of better scores; equal scores share it. The top list
  // starts at the top, so its ranks follow from the positions; a window elsewhere counts.
  int32_t rank = 0;
  for (size_t i = 0; i < window.size(); ++i) {
    const Row& r = window[i];
    // Equal scores are neighbours in this order, so comparing with the row above is enough and
    // saves a count.
    if (i > 0 && r.score == window[i - 1].score) {
      // the same rank as the row above
    } else if (around.empty()) {
      // Scores 90, 80, 80, 70 get ranks 1, 2, 2, 4.
      rank = static_cast<int32_t>(i + 1);
    } else {
      // The first row may tie with entries outside the window, so its position says nothing;
      // counting strictly better scores still gives the shared rank.
      rank = static_cast<int32_t>(CountAbove(d, k, r.score) + 1);
    }
    // The row carries the player's id but no name; LoadUsers gives the names.
    LeaderboardElement e;
    e.LeaderboardId = out.Id;
    e.UserID = r.player;
    e.Rank = rank;
    e.Value = r.score;
    e.FormattedValue = std::to_string(r.score);
    if (r.player == around) out.Rank = rank;
    out.Scores.push_back(std::move(e));
  }
  if (me) {
    out.Value = me->score;
    out.FormattedValue = std::to_string(me->score);
  }
  return out;
}

void LocalPlatform::LoadLeaderboard(const std::string& id, int32_t rowCount, LeaderboardPosition position,
                                    LeaderboardUpdateCycle cycle, LeaderboardCallback callback) {
  std::optional<LeaderboardData> data;
  if (Authenticated() && id == kScoreLeaderboardId) {
    // A centred request already holds the player's standing. For the top list, a one-row window
    // around the player is read too, which finds the rank without fetching neighbours.
    data = position == LeaderboardPosition::TopScores ? Board(cycle, rowCount) : Board(cycle, rowCount, playerId_);
    // The top list still tells the player where they stand, as the device services do.
    std::optional<LeaderboardData> mine = position == LeaderboardPosition::TopScores ? Board(cycle, 1, playerId_) : data;
    if (data && mine) {
      data->UserID = playerId_;
      data->Rank = mine->Rank;
      data->Value = mine->Value;
      data->FormattedValue = mine->FormattedValue;
      data->Profile.Id = playerId_;
      data->Profile.UserName = PlayerName();
      data->Profile.State = PlatformUserState::Online;
    } else {
      data.reset();
    }
  }
  // Without a sign-in, for an unknown board or after a failed query `data` is empty, and the
  // callback gets false with a blank answer.
  bool ok = data.has_value() && data->UserID == playerId_;
  if (callback) callback(ok, ok ? *data : LeaderboardData{});
}

// All three screens open through the same callback, and without one the call does nothing.
void LocalPlatform::ShowAllLeaderboardUI() {
  if (showBoards) showBoards();
}
void LocalPlatform::ShowDailyLeaderboardUI() {
  if (showBoards) showBoards();
}
void LocalPlatform::ShowAllTimeLeaderboardUI() {
  if (showBoards) showBoards();
}

// Loads many scores in one transaction. Unlike AddScore it leaves the tallies alone while it runs
// and recounts them once at the end.
void LocalPlatform::Import(const std::vector<ImportedScore>& unsorted) {
  Db& d = *db_;
  // In key order the tables grow at their ends instead of all over: far fewer pages to touch.
  std::vector<const ImportedScore*> scores;
  for (const ImportedScore& s : unsorted) scores.push_back(&s);
  // Within a player the scores run by time, so the first of equal scores is the one whose time is
  // kept.
  std::stable_sort(scores.begin(), scores.end(), [](const ImportedScore* a, const ImportedScore* b) {
    return a->playerId != b->playerId ? a->playerId < b->playerId : a->atMs < b->atMs;
  });
  // A negative size is in KiB, so this allows 256 MiB of pages while the tables are filled.
  d.Exec("PRAGMA cache_size=-262144");
  if (!d.Exec("BEGIN IMMEDIATE")) return;
  bool ok = true;
  for (const ImportedScore* sp : scores) {
    const ImportedScore& s = *sp;
    if (s.score < 0) continue;
    ok = ok && d.Q("INSERT OR IGNORE INTO players(id, name, created) VALUES(?1, ?2, ?3)").Bind(1, s.playerId).Bind(2, "player " + s.playerId).Bind(3, s.atMs).Run();
    ok = ok && d.Q("INSERT INTO scores(board, player, score, at) VALUES(?1, ?2, ?3, ?4)").Bind(1, kScoreLeaderboardId).Bind(2, s.playerId).Bind(3, s.score).Bind(4, s.atMs).Run();
    for (LeaderboardUpdateCycle c : kCycles) {
      // Replaces an entry only for a strictly better score, the same rule that AddScore applies.
      auto put = d.Q(
          "INSERT INTO entries(board, cycle, period, player, score, neg, at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"
          " ON CONFLICT(board, cycle, period, player) DO UPDATE SET score = excluded.score, neg = excluded.neg, at = excluded.at"
          " WHERE excluded.score > entries.score");
      ok = ok && put.Bind(1, kScoreLeaderboardId).Bind(2, static_cast<int64_t>(c)).Bind(3, PeriodOf(c, s.atMs)).Bind(4, s.playerId)
                     .Bind(5, s.score).Bind(6, -s.score).Bind(7, s.atMs).Run();
    }
  }
  // Runs before the COMMIT, so other connections never see the new entries with the old counts.
  if (ok) RebuildTallies();
  if (!ok || !d.Exec("COMMIT")) {
    Log::Error("game services: import failed: {}", sqlite3_errmsg(d.db));
    d.Exec("ROLLBACK");
  }
  d.Exec("PRAGMA cache_size=-2000");
}

// Recounts every board from `entries`, not just imported rows. Call it inside a transaction, since
// the table is empty between the delete and the inserts.
void LocalPlatform::RebuildTallies() {
  Db& d = *db_;
  d.Exec("DELETE FROM tally");
  // Each level is one grouped count: at level 1, scores 100 and 120 both shift to slot 1 and give
  // n = 2.
  for (int level = 0; level < kLevels; ++level)
    d.Q("INSERT INTO tally(board, cycle, period, level, slot, n)"
        " SELECT board, cycle, period, ?1, score >> ?2, count(*) FROM entries GROUP BY board, cycle, period, score >> ?2")
        .Bind(1, level).Bind(2, level * kLevelBits).Run();
}

// ------------------------------------------------------------------ cloud slots

void LocalPlatform::SaveCloud(const std::string& key, const std::string& value, CloudSavedCallback done) {
  // Slots are keyed by player, so two local players can use the same key. Saving again replaces
  // the value.
  bool ok = Authenticated() &&
            db_->Q("INSERT OR REPLACE INTO cloud(player, key, value) VALUES(?1, ?2, ?3)").Bind(1, playerId_).Bind(2, key).Bind(3, value).Run();
  if (!ok) Log::Warning("game services: cloud slot \"{}\" not saved{}", key, Authenticated() ? "" : " (not signed in)");
  if (done) done(ok);
}

void LocalPlatform::LoadCloud(const std::string& key, CloudLoadedCallback done) {
  if (!done) return;
  if (!Authenticated()) return done(false, {});
  auto q = db_->Q("SELECT value FROM cloud WHERE player = ?1 AND key = ?2");
  bool found = q.Bind(1, playerId_).Bind(2, key).Row();
  // Only a query error fails here; a slot that was never saved goes on to the line below.
  if (!found && !q.Ok()) return done(false, {});
  done(true, found ? q.Text(0) : std::string());  // an empty slot is a successful load of nothing
}

void LocalPlatform::DeleteCloud(const std::string& key, CloudSavedCallback done) {
  // Deleting a slot that does not exist also succeeds, because the statement completes without
  // touching a row.
  bool ok = Authenticated() && db_->Q("DELETE FROM cloud WHERE player = ?1 AND key = ?2").Bind(1, playerId_).Bind(2, key).Run();
  if (done) done(ok);
}

}  // namespace zumbly
