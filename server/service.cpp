/*
 * Connects HTTP routes to the store, the replay pool and the rate limiters. A handler passes its
 * limits, parses its input, calls the store and writes JSON; a refusal on the way is thrown as an
 * ApiError and written by the exception handler. The handlers share one Service through `this`,
 * while the small lambdas for authentication, open reads and boards are copied into the routes
 * that use them. Challenge seeds are computed from the secret and the day whenever they are
 * needed, so no seed is stored.
 */
#include "service.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace zserver {

using json = nlohmann::json;

namespace {

// The wait travels in ApiError::retryAfter, and Write turns it into the Retry-After header.
[[noreturn]] void Limited(int wait, const char* message) { throw ApiError{429, "rate_limited", message, wait}; }

void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void Write(httplib::Response& res, const ApiError& e) {
  json body = {{"error", e.code}, {"message", e.message}};
  if (e.version) body["version"] = *e.version;
  if (e.retryAfter > 0) res.set_header("Retry-After", std::to_string(e.retryAfter));
  Answer(res, e.status, body);
}

std::optional<std::string> Param(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return std::nullopt;
  return req.get_param_value(name);
}

bool KnownCycle(const std::string& c) { return c == "daily" || c == "alltime" || c == "challenge"; }

// The all-time board has the fixed period 0, so its entries carry on from day to day, while the
// other boards get a new key each day and so start empty.
BoardKey KeyOf(const std::string& cycle, int64_t day) { return {cycle, cycle == "alltime" ? 0 : day}; }

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t TodayUtc() {
  int64_t ms = NowMs();
  // Rounds down for times before 1970 too: -1 ms gives (-1 - 86399999) / 86400000 = -1, where
  // plain division would give day 0.
  return ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
}

std::string DayText(int64_t day) {
  std::chrono::year_month_day d{std::chrono::sys_days{std::chrono::days{day}}};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

// The same secret and day give the same seed, so the score route can recompute what /v1/challenge
// handed out. Changing the secret, the message text or the form of DayText changes the seeds,
// today's included.
uint64_t ChallengeSeed(const std::string& secret, int64_t day) {
  uint64_t s = HmacSha256First64(secret, "challenge " + DayText(day)) & ((uint64_t{1} << 53) - 1);
  return s == 0 ? 1 : s;
}

// The limiters read options_ and not `o`, which has been moved from by then. This relies on
// options_ being declared before them in the class. The store and the pool are held by reference
// and must outlive the service.
Service::Service(Store& store, VerifyPool& pool, ServiceOptions o)
    : store_(store),
      pool_(pool),
      options_(std::move(o)),
      tokens_(store.Limiter("call", options_.tokenRate, options_.tokenBurst)),
      signins_(store.Limiter("signin", options_.signinRate, options_.signinBurst)),
      reads_(store.Limiter("read", options_.readRate, options_.readBurst)),
      submissions_(store.Limiter("submit", options_.submitRate, options_.submitBurst)) {}

// Registers the routes and the two error handlers. The handlers capture `this`, so the service
// must live as long as the server may call them.
void Service::Install(httplib::Server& svr) {
  // The player of the request's bearer token, after its rate limit.
  struct Authed {
    std::string player, tokenHash;
  };
  auto authed = [this](const httplib::Request& req) {
    std::string h = req.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    // rfind from position 0 can match only at the very start, so this is a prefix test. A header
    // with nothing after the prefix is refused as well.
    if (h.rfind(bearer, 0) != 0 || h.size() == bearer.size()) Fail(401, "this call needs a bearer token; sign in first");
    std::string hash = Sha256Hex(h.substr(bearer.size()));
    std::optional<std::string> player = store_.PlayerOfToken(hash);
    if (!player) Fail(401, "the bearer token is not known; sign in again");
    int wait = 0;
    // The bucket is keyed by the token's hash and is touched only once the token is known, so
    // made-up tokens get a 401 and leave no bucket behind.
    if (!tokens_->Take(hash, &wait)) Limited(wait, "too many requests; slow down");
    return Authed{*player, hash};
  };
  auto open = [this](const httplib::Request& req) {
    int wait = 0;
    if (!reads_->Take(req.remote_addr, &wait)) Limited(wait, "too many requests; slow down");
  };
  auto board = [](const std::string& cycle, const BoardPage& page, int64_t day) {
    json entries = json::array();
    for (const BoardRow& r : page.rows)
      entries.push_back({{"rank", r.rank}, {"player_id", r.playerId}, {"name", r.name}, {"score", r.score}});
    return json{{"cycle", cycle}, {"day", DayText(day)}, {"entries", entries}, {"player_count", page.playerCount}};
  };

  svr.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) { Answer(res, 200, {{"ok", true}}); });

  svr.Post("/v1/signin", [this](const httplib::Request& req, httplib::Response& res) {
    int wait = 0;
    // The limit comes before the body is parsed, so a malformed sign-in uses up a token of the
    // bucket too.
    if (!signins_->Take(req.remote_addr, &wait)) Limited(wait, "too many sign-ins; slow down");
    std::string device = ParseSignIn(req.body);
    std::string id = RandomHex(16);
    std::string token = RandomHex(32);  // 256 bits; only its hash is kept
    // The fresh id and name are only proposals: a device the store already knows keeps its own,
    // which is why the answer is built from p. The "device " prefix keeps a device key's hash
    // different from the hash of a token with the same text.
    Player p = store_.SignIn(Sha256Hex("device " + device), id, "Player " + id.substr(0, 6), Sha256Hex(token));
    Answer(res, 200, {{"player_id", p.id}, {"token", token}, {"name", p.name}});
  });

  svr.Put("/v1/me/name", [this, authed](const httplib::Request& req, httplib::Response& res) {
    std::string player = authed(req).player;
    std::string name = ParseName(req.body);
    if (!store_.SetName(player, name)) Fail(404, "the player is not known");
    Answer(res, 200, {{"player_id", player}, {"name", name}});
  });

  svr.Get("/v1/players", [this, open](const httplib::Request& req, httplib::Response& res) {
    open(req);
    std::vector<std::string> ids = ParseIds(req.get_param_value("ids"));
    json players = json::array();
    // Ids the store does not know are left out, so the list can be shorter than the one asked for;
    // clients must match by player_id, not by position.
    for (const Player& p : store_.Players(ids)) players.push_back({{"player_id", p.id}, {"name", p.name}});
    Answer(res, 200, {{"players", players}});
  });

  svr.Post("/v1/scores", [this, authed](const httplib::Request& req, httplib::Response& res) {
    auto [player, tokenHash] = authed(req);
    // A replay costs far more than a read: submissions have a tighter bucket of their own.
    int wait = 0;
    // This bucket is charged on top of the one in authed, and before parsing and replaying, so a
    // submission that is refused later has still used its turn.
    if (!submissions_->Take(tokenHash, &wait)) Limited(wait, "too many scores sent; send the next one later");
    auto [score, cycle, replay] = ParseSubmission(req.body);
    Verdict v = pool_.Verify(replay);
    if (v.kind == Verdict::Kind::Busy) throw ApiError{503, "busy", "the server is busy replaying games; send it again shortly", 2};
    if (v.kind != Verdict::Kind::Played) Fail(422, v.error);
    // The claim must equal the replayed score exactly; a claim that is too low is refused just
    // like one that is too high.
    if (v.score != score) Fail(422, fmt::format("the replay gives a score of {}, not the claimed {}", v.score, score));
    // The day is read once, after the replay, so the seed check and the board key agree even when
    // midnight passes in between. A challenge game that arrives after midnight UTC is held against
    // the new day's seed.
    const int64_t day = TodayUtc();
    std::vector<BoardKey> boards;
    if (cycle == "challenge") {
      if (v.seed != ChallengeSeed(options_.challengeSecret, day))
        Fail(422, fmt::format("the game was not played on the challenge seed of {}", DayText(day)));
      // The board compares players who faced the same pieces: the record must begin where the
      // day's seed begins, not at a later state of it nor from a stored board of its own choice.
      if (!v.fromSeed) Fail(422, fmt::format("a challenge game must face the pieces of the day's seed: {}", v.notFromSeed));
      boards.push_back(KeyOf("challenge", day));
    } else {
      // ParseSubmission lets only "alltime" and "challenge" through, so this branch is "alltime",
      // and such a score counts for the day's board as well.
      boards.push_back(KeyOf("daily", day));
      boards.push_back(KeyOf("alltime", day));
    }
    store_.AddScore(boards, player, score, NowMs());
    Answer(res, 201, {{"accepted", true}, {"score", score}, {"replayed_score", v.score}});
  });

  svr.Get(R"(/v1/boards/([^/]+)/top)", [this, open, board](const httplib::Request& req, httplib::Response& res) {
    open(req);
    std::string cycle = req.matches[1];
    if (!KnownCycle(cycle)) Fail(404, "no such board; the boards are daily, alltime and challenge");
    int n = ParseRows(Param(req, "n"));
    // One reading of the day serves both the board key and the date in the answer, so the two
    // cannot differ around midnight.
    int64_t day = TodayUtc();
    Answer(res, 200, board(cycle, store_.Top(KeyOf(cycle, day), n), day));
  });

  svr.Get(R"(/v1/boards/([^/]+)/around/([^/]+))", [this, open, board](const httplib::Request& req, httplib::Response& res) {
    open(req);
    std::string cycle = req.matches[1];
    if (!KnownCycle(cycle)) Fail(404, "no such board; the boards are daily, alltime and challenge");
    int n = ParseRows(Param(req, "n"));
    int64_t day = TodayUtc();
    Answer(res, 200, board(cycle, store_.Around(KeyOf(cycle, day), req.matches[2], n), day));
  });

  auto slotKey = [](const httplib::Request& req) {
    return CheckedSlotKey(req.matches[1]);
  };
  svr.Get(R"(/v1/slots/([^/]+))", [this, authed, slotKey](const httplib::Request& req, httplib::Response& res) {
    std::string player = authed(req).player;
    std::string key = slotKey(req);
    std::optional<Slot> s = store_.GetSlot(player, key);
    if (!s) Fail(404, "nothing is stored under that key");
    Answer(res, 200, {{"key", key}, {"version", s->version}, {"data", s->data}});
  });
  svr.Put(R"(/v1/slots/([^/]+))", [this, authed, slotKey](const httplib::Request& req, httplib::Response& res) {
    std::string player = authed(req).player;
    std::string key = slotKey(req);
    auto [version, data] = ParseSlotWrite(req.body);
    bool stored = false;
    int64_t now = store_.PutSlot(player, key, version, data, &stored);
    // The write goes through only if the client names the version now stored. If it sends 3 while
    // the slot is at 5, it gets a 409 whose body carries version 5.
    if (!stored)
      throw ApiError{409, "conflict", fmt::format("the slot is at version {}, not {}; read it again first", now, version), 0, now};
    Answer(res, 200, {{"version", now}});
  });
  svr.Delete(R"(/v1/slots/([^/]+))", [this, authed, slotKey](const httplib::Request& req, httplib::Response& res) {
    std::string player = authed(req).player;
    std::string key = slotKey(req);
    // The answer is the same whether or not something was stored, so a client can repeat a delete
    // whose answer it lost.
    store_.DeleteSlot(player, key);
    Answer(res, 200, {{"deleted", true}});
  });

  svr.Get("/v1/challenge", [this, open](const httplib::Request& req, httplib::Response& res) {
    open(req);
    int64_t day = TodayUtc();
    Answer(res, 200, {{"day", DayText(day)}, {"seed", ChallengeSeed(options_.challengeSecret, day)}});
  });

  // Rethrowing lets the catch clauses sort the error by type. ApiError derives from
  // std::exception, so its clause must stay first, or each refusal would be answered as a 500.
  svr.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const ApiError& e) {
      Write(res, e);
    } catch (const std::exception& e) {
      // The details stay in the server's log; the client hears only that it failed.
      std::fprintf(stderr, "zumbly-server: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(), e.what());
      Write(res, ApiError(500, "internal", "the server could not do that just now; try again later"));
    } catch (...) {
      std::fprintf(stderr, "zumbly-server: %s %s failed\n", req.method.c_str(), req.path.c_str());
      Write(res, ApiError(500, "internal", "the server could not do that just now; try again later"));
    }
  });
  // What the library answers by itself (no such route, a body past the limit, a request it could
  // not read) gets the same JSON shape.
  svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The library also runs this handler for error answers that Write has already filled, and
    // those must keep their own message.
    if (!res.body.empty()) return;
    const char* message = res.status == 404   ? "no such call"
                          : res.status == 413 ? "the request body is larger than 256 KiB"
                                              : "the request could not be read";
    Write(res, ApiError(res.status, CodeOf(res.status), message));
  });
}

}  // namespace zserver
