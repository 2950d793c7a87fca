// The shared store: one Redis that any number of stateless server processes use at once. Boards
// are sorted sets, profiles and slots are hashes; every change that reads before it writes (a
// sign-in, a better score, a slot's version check) is one Lua script, so it is atomic in Redis
// whichever process sends it. How durable an answered write is, is Redis's own setting
// (appendonly with appendfsync always keeps every one).
#include <hiredis/hiredis.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <fmt/format.h>
#include <map>
#include <mutex>
#include <utility>

#include "store.h"

namespace zserver {

namespace {

// A board's members sort, among equal scores, in the board's order under the reverse
// lexicographic order of ZREVRANGE: the time (as 9999999999999 - ms, 13 digits) and then the
// player id with its hex digits mirrored, so earlier comes first, then the lower id.
constexpr int64_t kTimeTop = 9999999999999;
constexpr char kHex[] = "0123456789abcdef";

std::string Mirror(const std::string& id) {
  std::string s = id;
  for (char& c : s) {
    const char* p = std::char_traits<char>::find(kHex, 16, c);
    if (p) c = kHex[15 - (p - kHex)];
  }
  return s;
}

std::string MemberOf(const std::string& player, int64_t atMs) { return fmt::format("{:013}", kTimeTop - atMs) + Mirror(player); }
std::string PlayerOfMember(const std::string& member) { return member.size() > 13 ? Mirror(member.substr(13)) : std::string(); }

// Every script touches only the keys it is given (as Redis's rules for scripts ask, so that a
// proxy or a cluster can tell where a script runs and a replica replays what it did). Where a key
// is only known from what the script reads (a device's player, the players of a board's rows),
// the caller names the key it expects and the script checks it still holds; when it does not,
// the script answers what it found and the caller asks again with the right keys.

// KEYS: device, player, token; ARGV: the player id of KEYS[2], a new player's name, the time.
// {1, id, name} when done; {0, id} when the device belongs to another player (id) than KEYS[2].
const char* kSignIn = R"(
local id = redis.call('GET', KEYS[1])
if id and id ~= ARGV[1] then return {0, id} end
if not id then
  redis.call('SET', KEYS[1], ARGV[1])
  redis.call('HSET', KEYS[2], 'name', ARGV[2], 'created', ARGV[3])
end
redis.call('SET', KEYS[3], ARGV[1])
return {1, ARGV[1], redis.call('HGET', KEYS[2], 'name') or ''}
)";

// The board's size and first rows, and the rows' players' names when the caller named the
// right rows: KEYS: board, then the players of the rows the caller expects; ARGV: the number of
// rows, then the expected rows' members. {count, rows, names}, or {count, rows} when the rows
// are not the expected ones.
const char* kTop = R"(
local rows = redis.call('ZREVRANGE', KEYS[1], 0, tonumber(ARGV[1]) - 1, 'WITHSCORES')
local count = redis.call('ZCARD', KEYS[1])
if #rows / 2 ~= #ARGV - 1 then return {count, rows} end
for i = 1, #rows, 2 do
  if rows[i] ~= ARGV[1 + (i + 1) / 2] then return {count, rows} end
end
local names = {}
for i = 2, #KEYS do names[#names + 1] = redis.call('HGET', KEYS[i], 'name') or '' end
return {count, rows, names}
)";

// KEYS: board, its member index, board, index, ...; ARGV: player, score, member.
const char* kAddScore = R"(
local score = tonumber(ARGV[2])
for i = 1, #KEYS, 2 do
  local old = redis.call('HGET', KEYS[i + 1], ARGV[1])
  local better = true
  if old then
    local s = redis.call('ZSCORE', KEYS[i], old)
    if s and tonumber(s) >= score then better = false else redis.call('ZREM', KEYS[i], old) end
  end
  if better then
    redis.call('ZADD', KEYS[i], score, ARGV[3])
    redis.call('HSET', KEYS[i + 1], ARGV[1], ARGV[3])
  end
end
return 1
)";

// The rows from `n - 1` above the player's entry to `n - 1` below it, where it stands, the
// number of entries better than the first row, and the rows' players' names when the caller
// named the right rows. KEYS: board, its member index, then the expected rows' players; ARGV:
// player, n, then the expected rows' members. {count} when the player has no entry, else
// {count, pos, lo, above, rows[, names]}.
const char* kAround = R"(
local count = redis.call('ZCARD', KEYS[1])
local m = redis.call('HGET', KEYS[2], ARGV[1])
if not m then return {count} end
local pos = redis.call('ZREVRANK', KEYS[1], m)
if not pos then return {count} end
local n1 = tonumber(ARGV[2]) - 1
local lo = pos - n1
if lo < 0 then lo = 0 end
local rows = redis.call('ZREVRANGE', KEYS[1], lo, pos + n1, 'WITHSCORES')
local above = redis.call('ZCOUNT', KEYS[1], '(' .. rows[2], '+inf')
local result = {count, pos, lo, above, rows}
if #rows / 2 ~= #ARGV - 2 then return result end
for i = 1, #rows, 2 do
  if rows[i] ~= ARGV[2 + (i + 1) / 2] then return result end
end
local names = {}
for i = 3, #KEYS do names[#names + 1] = redis.call('HGET', KEYS[i], 'name') or '' end
result[6] = names
return result
)";

// A token bucket: KEYS: the bucket; ARGV: rate a second, burst. Redis's own clock, so every
// server process counts on the same one. The bucket expires once it would be full again, when
// it is the same as none. Answers 0 when a token was taken, else the milliseconds to wait.
const char* kTake = R"(
local rate, burst = tonumber(ARGV[1]), tonumber(ARGV[2])
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local b = redis.call('HMGET', KEYS[1], 'tokens', 'at')
local tokens, at = tonumber(b[1]), tonumber(b[2])
if not tokens or not at then tokens, at = burst, now end
if now > at then
  tokens = math.min(burst, tokens + (now - at) * rate / 1000)
  at = now
end
local wait = 0
if tokens >= 1 then tokens = tokens - 1 else wait = math.ceil((1 - tokens) * 1000 / rate) end
redis.call('HSET', KEYS[1], 'tokens', string.format('%.17g', tokens), 'at', string.format('%d', at))
-- A day at most, whatever tiny rate the server was given: the numbers stay whole milliseconds.
redis.call('PEXPIRE', KEYS[1], math.min(math.ceil((burst - tokens) * 1000 / rate) + 1000, 86400000))
return math.min(wait, 86400000)
)";

const char* kPutSlot = R"(
local v = tonumber(redis.call('HGET', KEYS[1], 'version') or '0')
if v ~= tonumber(ARGV[1]) then return {0, v} end
redis.call('HSET', KEYS[1], 'version', v + 1, 'data', ARGV[2])
return {1, v + 1}
)";

// Owns one reply; moves, never copies, so a reply is freed exactly once.
struct Reply {
  redisReply* r = nullptr;
  Reply() = default;
  Reply(Reply&& o) noexcept : r(std::exchange(o.r, nullptr)) {}
  Reply& operator=(Reply&& o) noexcept {
    if (this != &o) {
      if (r) freeReplyObject(r);
      r = std::exchange(o.r, nullptr);
    }
    return *this;
  }
  ~Reply() {
    if (r) freeReplyObject(r);
  }
};

int64_t ToInt(const redisReply* r) {
  if (!r) return 0;
  if (r->type == REDIS_REPLY_INTEGER) return r->integer;
  if (r->type == REDIS_REPLY_STRING) {
    double d = 0;
    std::from_chars(r->str, r->str + r->len, d);
    return static_cast<int64_t>(d);
  }
  return 0;
}
std::string ToStr(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len) : std::string();
}

class RedisStore : public Store {
 public:
  RedisStore(std::string host, int port) : host_(std::move(host)), port_(port), id_(nextId_++) {
    Reply r = Cmd({"PING"});
    (void)r;
  }

  Player SignIn(const std::string& deviceHash, const std::string& newId, const std::string& newName,
                const std::string& tokenHash) override {
    // The first try names the new player; a device that has one already answers with its id,
    // and the second try names that one (a device's player never changes once made).
    std::string id = newId;
    for (int attempt = 0; attempt < 3; ++attempt) {
      Reply r = Eval(kSignIn, {"zumbly:device:" + deviceHash, PlayerKey(id), "zumbly:token:" + tokenHash},
                     {id, newName, std::to_string(NowMs())});
      if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 2) throw StoreError("redis: sign-in gave no player");
      if (ToInt(r.r->element[0]) == 1 && r.r->elements == 3) return {ToStr(r.r->element[1]), ToStr(r.r->element[2])};
      id = ToStr(r.r->element[1]);
    }
    throw StoreError("redis: sign-in found no player for the device");
  }

  std::optional<std::string> PlayerOfToken(const std::string& tokenHash) override {
    Reply r = Cmd({"GET", "zumbly:token:" + tokenHash});
    if (r.r->type != REDIS_REPLY_STRING) return std::nullopt;
    return ToStr(r.r);
  }

  bool SetName(const std::string& playerId, const std::string& name) override {
    // HSET only on a player that exists: a Lua check keeps a stray id from making a profile.
    Reply r = Eval("if redis.call('EXISTS', KEYS[1]) == 1 then redis.call('HSET', KEYS[1], 'name', ARGV[1]) return 1 end return 0",
                   {"zumbly:player:" + playerId}, {name});
    return ToInt(r.r) == 1;
  }

  std::vector<Player> Players(const std::vector<std::string>& ids) override {
    std::vector<Player> out;
    Conn& c = Connection();
    for (const std::string& id : ids) Append(c, {"HGET", "zumbly:player:" + id, "name"});
    // Every answer of the pipeline is read before any error counts, so none is left on the
    // connection for the next command to take as its own.
    std::optional<StoreError> failed;
    for (const std::string& id : ids) {
      try {
        Reply r = Get(c);
        if (r.r->type == REDIS_REPLY_STRING) out.push_back({id, ToStr(r.r)});
      } catch (const StoreError& e) {
        if (c.c->err) throw;  // the connection is gone; it is made again on the next call
        if (!failed) failed = e;
      }
    }
    if (failed) throw *failed;
    return out;
  }

  void AddScore(const std::vector<BoardKey>& boards, const std::string& playerId, int64_t score, int64_t atMs) override {
    std::vector<std::string> keys;
    for (const BoardKey& k : boards) {
      keys.push_back(BoardName(k));
      keys.push_back(BoardName(k) + ":members");
    }
    Reply r = Eval(kAddScore, keys, {playerId, std::to_string(score), MemberOf(playerId, atMs)});
    (void)r;
  }

  BoardPage Top(const BoardKey& k, int n) override {
    const std::string board = BoardName(k);
    // The rows this board showed last time are the best guess of the rows it shows now: then
    // one call reads the rows and their names together.
    std::vector<std::string> expected;
    {
      std::lock_guard<std::mutex> lock(topMutex_);
      auto it = lastTop_.find({board, n});
      if (it != lastTop_.end()) expected = it->second;
    }
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      std::vector<std::string> keys{board}, argv{std::to_string(n)};
      for (const std::string& m : expected) {
        keys.push_back(PlayerKey(PlayerOfMember(m)));
        argv.push_back(m);
      }
      Reply r = Eval(kTop, keys, argv);
      if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 2 || r.r->element[1]->type != REDIS_REPLY_ARRAY)
        throw StoreError("redis: a board gave nothing");
      const redisReply* rows = r.r->element[1];
      if (r.r->elements < 3) {
        expected = Members(rows);
        continue;
      }
      const redisReply* names = r.r->element[2];
      BoardPage page;
      page.playerCount = ToInt(r.r->element[0]);
      for (size_t i = 0; i + 1 < rows->elements && i / 2 < names->elements; i += 2) {
        BoardRow row{0, PlayerOfMember(ToStr(rows->element[i])), ToInt(rows->element[i + 1]), ToStr(names->element[i / 2])};
        row.rank = !page.rows.empty() && page.rows.back().score == row.score ? page.rows.back().rank : static_cast<int64_t>(i / 2 + 1);
        page.rows.push_back(row);
      }
      std::lock_guard<std::mutex> lock(topMutex_);
      if (lastTop_.size() > 256) lastTop_.clear();  // old days' boards and odd sizes go
      lastTop_[{board, n}] = Members(rows);
      return page;
    }
    throw StoreError("redis: a board changed under every read");
  }

  BoardPage Around(const BoardKey& k, const std::string& playerId, int n) override {
    BoardPage page;
    if (n <= 0) n = 1;
    const std::string board = BoardName(k);
    std::vector<std::string> expected;
    const redisReply* rows = nullptr;
    const redisReply* names = nullptr;
    Reply r;
    for (int attempt = 0; attempt < kReadAttempts && !names; ++attempt) {
      std::vector<std::string> keys{board, board + ":members"}, argv{playerId, std::to_string(n)};
      for (const std::string& m : expected) {
        keys.push_back(PlayerKey(PlayerOfMember(m)));
        argv.push_back(m);
      }
      r = Eval(kAround, keys, argv);
      if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements < 1) throw StoreError("redis: a board window gave nothing");
      page.playerCount = ToInt(r.r->element[0]);
      if (r.r->elements < 5) return page;  // no entry of the player's
      if (r.r->element[4]->type != REDIS_REPLY_ARRAY) throw StoreError("redis: a board window gave nothing");
      rows = r.r->element[4];
      if (r.r->elements >= 6) names = r.r->element[5];
      else expected = Members(rows);
    }
    if (!names) throw StoreError("redis: a board changed under every read");
    const int64_t pos = ToInt(r.r->element[1]), lo = ToInt(r.r->element[2]), above = ToInt(r.r->element[3]);
    struct Item {
      int64_t position;
      std::string player;
      int64_t score;
      std::string name;
    };
    std::vector<Item> all;
    for (size_t i = 0; i + 1 < rows->elements && i / 2 < names->elements; i += 2)
      all.push_back({lo + static_cast<int64_t>(i / 2), PlayerOfMember(ToStr(rows->element[i])), ToInt(rows->element[i + 1]),
                     ToStr(names->element[i / 2])});
    const size_t mine = static_cast<size_t>(pos - lo);
    if (mine >= all.size()) return page;
    size_t nBefore = 0, nAfter = 0;
    CentreWindow(static_cast<size_t>(n - 1), mine, all.size() - mine - 1, &nBefore, &nAfter);
    // A row's rank is its position + 1 unless it ties the row above it; only the first row
    // fetched needs a count of the better entries.
    std::vector<int64_t> ranks(all.size());
    for (size_t i = 0; i < all.size(); ++i)
      ranks[i] = i == 0 ? above + 1 : (all[i].score == all[i - 1].score ? ranks[i - 1] : all[i].position + 1);
    for (size_t i = mine - nBefore; i <= mine + nAfter; ++i) page.rows.push_back({ranks[i], all[i].player, all[i].score, all[i].name});
    return page;
  }

  std::optional<Slot> GetSlot(const std::string& playerId, const std::string& key) override {
    Reply r = Cmd({"HMGET", SlotName(playerId, key), "version", "data"});
    if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2 || r.r->element[0]->type != REDIS_REPLY_STRING) return std::nullopt;
    return Slot{ToInt(r.r->element[0]), ToStr(r.r->element[1])};
  }

  int64_t PutSlot(const std::string& playerId, const std::string& key, int64_t expected, const std::string& data,
                  bool* stored) override {
    Reply r = Eval(kPutSlot, {SlotName(playerId, key)}, {std::to_string(expected), data});
    if (r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 2) throw StoreError("redis: a slot write gave no version");
    *stored = ToInt(r.r->element[0]) == 1;
    return ToInt(r.r->element[1]);
  }

  void DeleteSlot(const std::string& playerId, const std::string& key) override { Reply r = Cmd({"DEL", SlotName(playerId, key)}); }

  std::unique_ptr<RateLimiter> Limiter(const std::string& name, double rate, double burst) override {
    return std::make_unique<Buckets>(*this, "zumbly:rate:" + name + ":", rate, burst);
  }

  std::string StoredOnce(const std::string& name, const std::string& candidate) override {
    Reply set = Cmd({"SET", "zumbly:once:" + name, candidate, "NX"});
    Reply r = Cmd({"GET", "zumbly:once:" + name});
    if (r.r->type != REDIS_REPLY_STRING) throw StoreError("redis: a stored value is missing");
    return ToStr(r.r);
  }

 private:
  // Token buckets in Redis, one key each, so every server process on this Redis takes from the
  // same bucket: N servers behind a balancer allow what one allows, not N times as much.
  class Buckets : public RateLimiter {
   public:
    Buckets(RedisStore& store, std::string prefix, double rate, double burst)
        : store_(store), prefix_(std::move(prefix)), rate_(fmt::format("{}", rate)), burst_(fmt::format("{}", burst)), on_(rate > 0) {}
    bool Take(const std::string& key, int* retryAfterSeconds) override {
      if (!on_) return true;
      Reply r = store_.Eval(kTake, {prefix_ + key}, {rate_, burst_});
      if (r.r->type != REDIS_REPLY_INTEGER) throw StoreError("redis: a rate limit gave no answer");
      if (r.r->integer <= 0) return true;
      if (retryAfterSeconds) *retryAfterSeconds = static_cast<int>(std::max<long long>(1, (r.r->integer + 999) / 1000));
      return false;
    }

   private:
    RedisStore& store_;
    std::string prefix_, rate_, burst_;
    bool on_;
  };

  static constexpr int kReadAttempts = 8;

  static std::string PlayerKey(const std::string& id) { return "zumbly:player:" + id; }
  // The members of board rows (member, score, member, score, ...).
  static std::vector<std::string> Members(const redisReply* rows) {
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < rows->elements; i += 2) out.push_back(ToStr(rows->element[i]));
    return out;
  }

  struct Conn {
    redisContext* c = nullptr;
    ~Conn() {
      if (c) redisFree(c);
    }
  };

  static int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  static std::string BoardName(const BoardKey& k) { return fmt::format("zumbly:board:{}:{}", k.cycle, k.period); }
  static std::string SlotName(const std::string& player, const std::string& key) { return "zumbly:slot:" + player + ":" + key; }

  // Each thread talks to Redis on a connection of its own, made again after a failure.
  Conn& Connection() {
    thread_local std::map<uint64_t, std::unique_ptr<Conn>> mine;
    std::unique_ptr<Conn>& c = mine[id_];
    if (c && c->c && c->c->err) c.reset();
    if (!c) {
      c = std::make_unique<Conn>();
      timeval connect{2, 0};
      c->c = redisConnectWithTimeout(host_.c_str(), port_, connect);
      if (!c->c || c->c->err) {
        std::string why = c->c ? c->c->errstr : "out of memory";
        c.reset();
        throw StoreError("redis: cannot connect: " + why);
      }
      timeval io{10, 0};
      redisSetTimeout(c->c, io);
    }
    return *c;
  }

  static void Append(Conn& c, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const std::string& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    if (redisAppendCommandArgv(c.c, static_cast<int>(args.size()), argv.data(), lens.data()) != REDIS_OK)
      throw StoreError(std::string("redis: ") + c.c->errstr);
  }

  static Reply Get(Conn& c) {
    Reply r;
    void* out = nullptr;
    if (redisGetReply(c.c, &out) != REDIS_OK || !out) throw StoreError(std::string("redis: ") + c.c->errstr);
    r.r = static_cast<redisReply*>(out);
    if (r.r->type == REDIS_REPLY_ERROR) throw StoreError("redis: " + std::string(r.r->str, r.r->len));
    return r;
  }

  Reply Cmd(const std::vector<std::string>& args) {
    Conn& c = Connection();
    Append(c, args);
    return Get(c);
  }

  // EVALSHA of the script, loading it first when this Redis has not seen it.
  Reply Eval(const char* script, const std::vector<std::string>& keys, const std::vector<std::string>& argv) {
    std::string sha;
    {
      std::lock_guard<std::mutex> lock(shaMutex_);
      sha = shas_[script];
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (sha.empty()) {
        Reply load = Cmd({"SCRIPT", "LOAD", script});
        sha = ToStr(load.r);
        std::lock_guard<std::mutex> lock(shaMutex_);
        shas_[script] = sha;
      }
      std::vector<std::string> args{"EVALSHA", sha, std::to_string(keys.size())};
      args.insert(args.end(), keys.begin(), keys.end());
      args.insert(args.end(), argv.begin(), argv.end());
      try {
        return Cmd(args);
      } catch (const StoreError& e) {
        // A Redis restarted without its script cache: load it again once.
        if (attempt == 0 && std::string(e.what()).find("NOSCRIPT") != std::string::npos) {
          sha.clear();
          continue;
        }
        throw;
      }
    }
    throw StoreError("redis: a script could not be run");
  }

  std::string host_;
  int port_;
  uint64_t id_;
  static inline std::atomic<uint64_t> nextId_{1};
  std::mutex shaMutex_;
  std::map<const char*, std::string> shas_;
  std::mutex topMutex_;
  std::map<std::pair<std::string, int>, std::vector<std::string>> lastTop_;
};

}  // namespace

std::unique_ptr<Store> OpenRedisStore(const std::string& url) {
  const std::string prefix = "redis://";
  if (url.rfind(prefix, 0) != 0) throw StoreError("a Redis store is named redis://HOST:PORT");
  std::string rest = url.substr(prefix.size());
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::string host = rest;
  int port = 6379;
  if (size_t colon = rest.rfind(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    auto [p, ec] = std::from_chars(rest.data() + colon + 1, rest.data() + rest.size(), port);
    if (ec != std::errc() || p != rest.data() + rest.size() || port <= 0 || port > 65535)
      throw StoreError("the Redis port in " + url + " is not a port number");
  }
  if (host.empty()) throw StoreError("a Redis store is named redis://HOST:PORT");
  return std::make_unique<RedisStore>(host, port);
}

}  // namespace zserver
