// The embedded store: one SQLite file in write-ahead-log mode. Writes go through one connection
// under a lock, each in its own transaction, synced before the call returns; reads use a
// connection per thread so they never wait on a write. Every statement binds its values.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <fmt/format.h>
#include <map>
#include <mutex>

#include "store.h"

namespace zserver {

namespace {

// Written into meta when the file is created and compared at each later open. A change to the
// tables, or to the level constants below, needs a new number, because existing files are not
// converted here.
constexpr int kSchemaVersion = 1;
constexpr int kLevels = 6;  // rank tallies: a score's slot at level L is score >> (6 L)
// With six levels the shifts run from 0 to 30. The stored tallies depend on both constants, so
// changing one makes the rows of an existing file count the wrong slots.
constexpr int kLevelBits = 6;

constexpr const char* kSchema[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID",
    "CREATE TABLE players(id TEXT PRIMARY KEY NOT NULL, device TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " created INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE tokens(hash TEXT PRIMARY KEY NOT NULL, player TEXT NOT NULL, created INTEGER NOT NULL) WITHOUT ROWID",
    // Every accepted score as it came.
    "CREATE TABLE scores(player TEXT NOT NULL, score INTEGER NOT NULL, at INTEGER NOT NULL, boards TEXT NOT NULL)",
    // Each player's best of a board; `neg` = -score, so one ascending index walks a board in its
    // order (best first, earlier first among equals, then by player id).
    "CREATE TABLE entries(cycle TEXT NOT NULL, period INTEGER NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL,"
    " neg INTEGER NOT NULL, at INTEGER NOT NULL, PRIMARY KEY(cycle, period, player)) WITHOUT ROWID",
    "CREATE INDEX entries_order ON entries(cycle, period, neg, at, player)",
    // How many entries of a board fall in each slot of each level: a rank is a few range sums
    // instead of a count over every better entry.
    "CREATE TABLE tally(cycle TEXT NOT NULL, period INTEGER NOT NULL, level INTEGER NOT NULL, slot INTEGER NOT NULL,"
    " n INTEGER NOT NULL, PRIMARY KEY(cycle, period, level, slot)) WITHOUT ROWID",
    "CREATE TABLE slots(player TEXT NOT NULL, key TEXT NOT NULL, version INTEGER NOT NULL, data TEXT NOT NULL,"
    " PRIMARY KEY(player, key)) WITHOUT ROWID",
};

// A connection together with the prepared statements that belong to it. The statements are
// finalized before the close, because sqlite3_close refuses while some remain. The db test covers
// an open that gave no handle.
struct Conn {
  sqlite3* db = nullptr;
  std::map<std::string, sqlite3_stmt*> cache;
  ~Conn() {
    for (auto& [_, s] : cache) sqlite3_finalize(s);
    if (db) sqlite3_close(db);
  }
  [[noreturn]] void Fail(const char* what) const {
    throw StoreError(fmt::format("sqlite: {}: {}", what, db ? sqlite3_errmsg(db) : "no connection"));
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
};

// One prepared statement of a connection's cache, reset when it goes.
class Q {
 public:
  // The SQL text is the cache key, so two live Q objects with the same text on one connection
  // would share a single statement and disturb each other. Values therefore belong in bindings,
  // not in the text, which also keeps the cache small.
  Q(Conn& c, const std::string& sql) : c_(c) {
    auto it = c.cache.find(sql);
    if (it == c.cache.end()) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) c.Fail("prepare");
      it = c.cache.emplace(sql, s).first;
    }
    s_ = it->second;
  }
  ~Q() {
    // The reset ends a read that stopped before its last row, as single-row lookups do; without it
    // the statement would stay active and hold its view of the database. Clearing the bindings
    // keeps old values out of the next use.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Q& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary such as "once:" + name
    // may be bound. Parameters count from 1, while the columns read below count from 0.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Q& Bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  // Steps once: true means a row is ready, false means the statement has finished. Other results
  // throw, so a broken constraint or a lock that outlasts the timeout reaches the caller as a
  // StoreError.
  bool Row() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) c_.Fail("step");
    return false;
  }
  void Run() { Row(); }
  int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
  std::string Text(int col) {
    const unsigned char* t = sqlite3_column_text(s_, col);
    // The length comes from sqlite3_column_bytes, called after the text is fetched, so zero bytes
    // inside a value survive. NULL becomes an empty string.
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
  }

 private:
  Conn& c_;
  sqlite3_stmt* s_ = nullptr;
};

// SQLITE_OPEN_NOMUTEX turns off SQLite's own lock on the connection, so two threads must not use
// it at once. The writer is guarded by writeMutex_, and each reader belongs to one thread. If a
// step here throws, Conn's destructor closes the handle.
std::unique_ptr<Conn> Open(const std::string& file) {
  auto c = std::make_unique<Conn>();
  if (sqlite3_open_v2(file.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    c->Fail("open");
  // Set before the first statement, so that switching to the write-ahead log already waits up to
  // ten seconds for another connection's lock instead of failing at once.
  sqlite3_busy_timeout(c->db, 10000);
  c->Exec("PRAGMA journal_mode=WAL");
  // A 201 is answered only after its score is on the disk.
  c->Exec("PRAGMA synchronous=FULL");
  c->Exec("PRAGMA foreign_keys=ON");
  return c;
}

// Entries of the board strictly better than `score`: the sum, level by level, of the slots above
// the score's own slot under the same parent.
int64_t CountAbove(Conn& c, const BoardKey& k, int64_t score) {
  // Built once and shared by the connections. Parameters 1 and 2 name the board, and each level
  // adds a pair of exclusive bounds, 14 in all. The coalesce is needed because a sum over no rows
  // is NULL and would make the whole total NULL.
  static const std::string sql = [] {
    std::string text = "SELECT 0";
    for (int level = 0; level < kLevels; ++level)
      text += fmt::format(" + coalesce((SELECT sum(n) FROM tally WHERE cycle = ?1 AND period = ?2 AND level = {} AND slot > ?{} AND slot < ?{}), 0)",
                          level, 3 + 2 * level, 4 + 2 * level);
    return text;
  }();
  Q q(c, sql);
  q.Bind(1, k.cycle).Bind(2, k.period);
  for (int level = 0; level < kLevels; ++level) {
    int shift = level * kLevelBits;
    // For score 5000, level 0 counts slots 5001 to 5055, level 1 slots 79 to 127 (scores 5056 to
    // 8191), and level 2 slots 2 to 63 (scores 8192 to 262143). Each range begins where the one
    // below it ended, so a better entry is counted once. The top level has no parent and runs
    // without a real upper bound.
    int64_t lo = score >> shift;
    int64_t hi = level + 1 < kLevels ? ((score >> (shift + kLevelBits)) + 1) << kLevelBits : INT64_MAX;
    q.Bind(3 + 2 * level, lo).Bind(4 + 2 * level, hi);
  }
  return q.Row() ? q.Int(0) : 0;
}

// Changes one row per level: score 5000 touches slots 5000, 78, 1, 0, 0 and 0. It must run in the
// same transaction as the change to entries, or ranks and counts drift from the board. A row that
// falls to zero stays and adds nothing to the sums.
void AddTally(Conn& c, const BoardKey& k, int64_t score, int64_t delta) {
  for (int level = 0; level < kLevels; ++level) {
    Q(c, "INSERT INTO tally(cycle, period, level, slot, n) VALUES(?1, ?2, ?3, ?4, ?5)"
         " ON CONFLICT(cycle, period, level, slot) DO UPDATE SET n = n + excluded.n")
        .Bind(1, k.cycle).Bind(2, k.period).Bind(3, level).Bind(4, score >> (level * kLevelBits)).Bind(5, delta).Run();
  }
}

struct Entry {
  std::string player;
  int64_t score, at;
};

class SqliteStore : public Store {
 public:
  explicit SqliteStore(std::string file) : file_(std::move(file)), id_(nextId_++) {
    writer_ = Open(file_);
    Conn& c = *writer_;
    // Takes the write lock before looking for meta, so two processes that open a new file together
    // cannot both create the tables. The second one waits and then finds the version the first one
    // wrote.
    c.Exec("BEGIN IMMEDIATE");
    int64_t version = 0;
    {
      Q q(c, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
      bool hasMeta = q.Row() && q.Int(0) > 0;
      if (hasMeta) {
        Q v(c, "SELECT value FROM meta WHERE key = 'schema'");
        if (v.Row()) version = v.Int(0);
      }
    }
    // Zero means that no version was found. The tables and the version number are committed
    // together, so a failure halfway leaves no partly built schema behind.
    if (version == 0) {
      for (const char* s : kSchema) c.Exec(s);
      Q(c, "INSERT INTO meta(key, value) VALUES('schema', ?1)").Bind(1, int64_t{kSchemaVersion}).Run();
    } else if (version != kSchemaVersion) {
      c.Exec("ROLLBACK");
      throw StoreError(fmt::format("the store is of schema version {}; this server reads version {}", version, kSchemaVersion));
    }
    c.Exec("COMMIT");
  }

  // Finds the player of a device or creates one, then adds the token. The lookup runs under the
  // write lock, so two first sign-ins of one device cannot both insert. Tokens from earlier
  // sign-ins are not removed, so they go on working.
  Player SignIn(const std::string& deviceHash, const std::string& newId, const std::string& newName,
                const std::string& tokenHash) override {
    Write w(*this);
    Conn& c = w.c;
    Player p;
    {
      Q q(c, "SELECT id, name FROM players WHERE device = ?1");
      if (q.Bind(1, deviceHash).Row()) p = {q.Text(0), q.Text(1)};
    }
    if (p.id.empty()) {
      p = {newId, newName};
      Q(c, "INSERT INTO players(id, device, name, created) VALUES(?1, ?2, ?3, ?4)").Bind(1, newId).Bind(2, deviceHash).Bind(3, newName).Bind(4, NowMs()).Run();
    }
    Q(c, "INSERT INTO tokens(hash, player, created) VALUES(?1, ?2, ?3)").Bind(1, tokenHash).Bind(2, p.id).Bind(3, NowMs()).Run();
    w.Commit();
    return p;
  }

  std::optional<std::string> PlayerOfToken(const std::string& tokenHash) override {
    Q q(Reader(), "SELECT player FROM tokens WHERE hash = ?1");
    if (q.Bind(1, tokenHash).Row()) return q.Text(0);
    return std::nullopt;
  }

  bool SetName(const std::string& playerId, const std::string& name) override {
    Write w(*this);
    Q(w.c, "UPDATE players SET name = ?1 WHERE id = ?2").Bind(1, name).Bind(2, playerId).Run();
    // Counts the rows the WHERE clause matched, so setting the name a player already has still
    // gives true; false means there is no such player.
    bool changed = sqlite3_changes(w.c.db) > 0;
    w.Commit();
    return changed;
  }

  // Answers in the order of the ids given. Unknown ids are skipped, and an id given twice appears
  // twice.
  std::vector<Player> Players(const std::vector<std::string>& ids) override {
    std::vector<Player> out;
    Conn& c = Reader();
    for (const std::string& id : ids) {
      Q q(c, "SELECT name FROM players WHERE id = ?1");
      if (q.Bind(1, id).Row()) out.push_back({id, q.Text(0)});
    }
    return out;
  }

  // Logs the score, then updates each board it beats, all in one transaction: either every board
  // and tally reflects it or none does.
  void AddScore(const std::vector<BoardKey>& boards, const std::string& playerId, int64_t score, int64_t atMs) override {
    Write w(*this);
    Conn& c = w.c;
    std::string names;
    // Builds the text kept with the score, for example "daily:20,alltime:0".
    for (const BoardKey& k : boards) names += (names.empty() ? "" : ",") + k.cycle + ":" + std::to_string(k.period);
    Q(c, "INSERT INTO scores(player, score, at, boards) VALUES(?1, ?2, ?3, ?4)").Bind(1, playerId).Bind(2, score).Bind(3, atMs).Bind(4, names).Run();
    for (const BoardKey& k : boards) {
      std::optional<int64_t> previous;
      {
        Q q(c, "SELECT score FROM entries WHERE cycle = ?1 AND period = ?2 AND player = ?3");
        if (q.Bind(1, k.cycle).Bind(2, k.period).Bind(3, playerId).Row()) previous = q.Int(0);
      }
      // An equal score is skipped too, so the entry keeps its earlier time and with it its place
      // among equals.
      if (previous && *previous >= score) continue;  // a board keeps the player's best
      // The old score leaves the tally as the new one enters. Going from 300 to 450 moves one
      // count from slot 300 to 450 at level 0 and from 4 to 7 at level 1; higher up both fall into
      // slot 0 and cancel out.
      if (previous) AddTally(c, k, *previous, -1);
      AddTally(c, k, score, +1);
      // The primary key allows one row per board and player, so this replaces the old best. neg
      // must be exactly -score, since the board's order is read from it; scores from
      // ParseSubmission are never negative, so the negation cannot overflow.
      Q(c, "INSERT OR REPLACE INTO entries(cycle, period, player, score, neg, at) VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
          .Bind(1, k.cycle).Bind(2, k.period).Bind(3, playerId).Bind(4, score).Bind(5, -score).Bind(6, atMs).Run();
    }
    w.Commit();
  }

  BoardPage Top(const BoardKey& k, int n) override {
    Conn& c = Reader();
    // Declared before the statements, so they are destroyed and reset before the snapshot's COMMIT
    // runs.
    Snapshot snap(c);
    BoardPage page;
    page.playerCount = Count(c, k);
    Q q(c, "SELECT e.player, e.score, coalesce(p.name, '') FROM entries e LEFT JOIN players p ON p.id = e.player"
           " WHERE e.cycle = ?1 AND e.period = ?2 ORDER BY e.neg, e.at, e.player LIMIT ?3");
    q.Bind(1, k.cycle).Bind(2, k.period).Bind(3, int64_t{n});
    while (q.Row()) {
      BoardRow r{0, q.Text(0), q.Int(1), q.Text(2)};
      // Equal scores share a rank and the next one skips ahead: 900, 700, 700, 500 get ranks 1, 2,
      // 2, 4.
      r.rank = !page.rows.empty() && page.rows.back().score == r.score ? page.rows.back().rank : static_cast<int64_t>(page.rows.size() + 1);
      page.rows.push_back(r);
    }
    return page;
  }

  // Reads up to n - 1 neighbours on each side of the player, lets CentreWindow choose how many of
  // each to keep, and ranks the rows that remain. A player without an entry gets the player count
  // and no rows.
  BoardPage Around(const BoardKey& k, const std::string& playerId, int n) override {
    Conn& c = Reader();
    Snapshot snap(c);
    BoardPage page;
    page.playerCount = Count(c, k);
    std::optional<Entry> me;
    {
      Q q(c, "SELECT score, at FROM entries WHERE cycle = ?1 AND period = ?2 AND player = ?3");
      if (q.Bind(1, k.cycle).Bind(2, k.period).Bind(3, playerId).Row()) me = Entry{playerId, q.Int(0), q.Int(1)};
    }
    if (!me || n <= 0) return page;
    std::vector<Entry> before, after;
    if (n > 1) {
      // The comparison takes neg, at and player together, in the order of the index, so players
      // with equal scores fall on the correct side. The descending order puts the nearest
      // neighbour first, so the limit cuts off the farthest ones.
      Q b(c, "SELECT player, score, at FROM entries WHERE cycle = ?1 AND period = ?2 AND (neg, at, player) < (?3, ?4, ?5)"
             " ORDER BY neg DESC, at DESC, player DESC LIMIT ?6");
      b.Bind(1, k.cycle).Bind(2, k.period).Bind(3, -me->score).Bind(4, me->at).Bind(5, playerId).Bind(6, int64_t{n - 1});
      while (b.Row()) before.push_back({b.Text(0), b.Int(1), b.Int(2)});
      Q a(c, "SELECT player, score, at FROM entries WHERE cycle = ?1 AND period = ?2 AND (neg, at, player) > (?3, ?4, ?5)"
             " ORDER BY neg, at, player LIMIT ?6");
      a.Bind(1, k.cycle).Bind(2, k.period).Bind(3, -me->score).Bind(4, me->at).Bind(5, playerId).Bind(6, int64_t{n - 1});
      while (a.Row()) after.push_back({a.Text(0), a.Int(1), a.Int(2)});
    }
    size_t nBefore = 0, nAfter = 0;
    CentreWindow(static_cast<size_t>(n - 1), before.size(), after.size(), &nBefore, &nAfter);
    std::vector<Entry> window;
    // `before` holds the nearest first, so it is walked backwards to put the best on top. The
    // decrement inside the test lets the unsigned index stop at zero.
    for (size_t i = nBefore; i-- > 0;) window.push_back(before[i]);
    window.push_back(*me);
    window.insert(window.end(), after.begin(), after.begin() + static_cast<long>(nAfter));
    for (size_t i = 0; i < window.size(); ++i) {
      // Only a score that differs from the row above needs a count. The first row is counted too,
      // so it gets its true rank even when others with the same score lie outside the window.
      int64_t rank = i > 0 && window[i].score == window[i - 1].score ? page.rows.back().rank : CountAbove(c, k, window[i].score) + 1;
      page.rows.push_back({rank, window[i].player, window[i].score, NameOf(c, window[i].player)});
    }
    return page;
  }

  std::optional<Slot> GetSlot(const std::string& playerId, const std::string& key) override {
    Q q(Reader(), "SELECT version, data FROM slots WHERE player = ?1 AND key = ?2");
    if (q.Bind(1, playerId).Bind(2, key).Row()) return Slot{q.Int(0), q.Text(1)};
    return std::nullopt;
  }

  // Writes only when `expected` matches the stored version, with the check and the write under one
  // lock. If two clients both hold version 3, the first write makes it 4 and the second is refused
  // and told 4.
  int64_t PutSlot(const std::string& playerId, const std::string& key, int64_t expected, const std::string& data,
                  bool* stored) override {
    Write w(*this);
    // A missing slot counts as version 0, so a client creates one by sending 0 and gets version 1
    // back.
    int64_t version = 0;
    {
      Q q(w.c, "SELECT version FROM slots WHERE player = ?1 AND key = ?2");
      if (q.Bind(1, playerId).Bind(2, key).Row()) version = q.Int(0);
    }
    *stored = version == expected;
    // Returning without Commit makes the Write object roll back; nothing had been written yet.
    if (!*stored) return version;
    Q(w.c, "INSERT OR REPLACE INTO slots(player, key, version, data) VALUES(?1, ?2, ?3, ?4)").Bind(1, playerId).Bind(2, key).Bind(3, version + 1).Bind(4, data).Run();
    w.Commit();
    return version + 1;
  }

  void DeleteSlot(const std::string& playerId, const std::string& key) override {
    Write w(*this);
    // The version goes away with the row, so the next write to this key must expect 0 again.
    Q(w.c, "DELETE FROM slots WHERE player = ?1 AND key = ?2").Bind(1, playerId).Bind(2, key).Run();
    w.Commit();
  }

  // The first candidate stored under a name wins, and later callers get that value instead of
  // their own. The "once:" prefix keeps these names apart from the 'schema' row in the same table.
  std::string StoredOnce(const std::string& name, const std::string& candidate) override {
    Write w(*this);
    Q(w.c, "INSERT OR IGNORE INTO meta(key, value) VALUES(?1, ?2)").Bind(1, "once:" + name).Bind(2, candidate).Run();
    std::string v;
    {
      Q q(w.c, "SELECT value FROM meta WHERE key = ?1");
      if (q.Bind(1, "once:" + name).Row()) v = q.Text(0);
    }
    w.Commit();
    return v;
  }

 private:
  static int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }

  // The write connection, held for one transaction; rolled back unless committed.
  struct Write {
    // The mutex is taken before BEGIN, and on the way out it is released only after the destructor
    // body has rolled back. It is not recursive, so a method that holds a Write must not call
    // another one that creates its own.
    explicit Write(SqliteStore& s) : lock(s.writeMutex_), c(*s.writer_) { c.Exec("BEGIN IMMEDIATE"); }
    ~Write() {
      // Calls SQLite directly because Exec can throw, and an exception leaving a destructor would
      // end the program. It also runs when COMMIT itself failed, since `done` is set only after
      // success.
      if (!done) sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
      c.Exec("COMMIT");
      done = true;
    }
    std::lock_guard<std::mutex> lock;
    Conn& c;
    bool done = false;
  };

  // Several reads of one answer see the same moment of the board.
  struct Snapshot {
    // A plain BEGIN takes no view yet; the moment is fixed by the first read after it. The
    // write-ahead log lets a writer go on meanwhile.
    explicit Snapshot(Conn& c) : c(c) { c.Exec("BEGIN"); }
    ~Snapshot() { sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr); }
    Conn& c;
  };

  static std::string NameOf(Conn& c, const std::string& player) {
    Q q(c, "SELECT name FROM players WHERE id = ?1");
    return q.Bind(1, player).Row() ? q.Text(0) : std::string();
  }

  int64_t Count(Conn& c, const BoardKey& k) {
    Q q(c, "SELECT coalesce(sum(n), 0) FROM tally WHERE cycle = ?1 AND period = ?2 AND level = ?3");
    // Each entry is counted once at every level, so one level gives the total. The top level has
    // the fewest rows: all scores below 2^30 share its slot 0.
    return q.Bind(1, k.cycle).Bind(2, k.period).Bind(3, int64_t{kLevels - 1}).Row() ? q.Int(0) : 0;
  }

  // Each thread reads through a connection of its own (the server's threads are a fixed pool).
  Conn& Reader() {
    // The map belongs to the thread and serves all stores it reads, so it is keyed by the store's
    // number and not by its address, which a later store could reuse. The connections close when
    // the thread ends. If Open throws, the pointer stays empty and the next call tries again.
    thread_local std::map<uint64_t, std::unique_ptr<Conn>> mine;
    std::unique_ptr<Conn>& c = mine[id_];
    if (!c) c = Open(file_);
    return *c;
  }

  std::string file_;
  uint64_t id_;
  static inline std::atomic<uint64_t> nextId_{1};
  std::mutex writeMutex_;
  std::unique_ptr<Conn> writer_;
};

}  // namespace

// Throws StoreError when the file cannot be opened or holds another schema version.
std::unique_ptr<Store> OpenSqliteStore(const std::string& file) { return std::make_unique<SqliteStore>(file); }

}  // namespace zserver
