#include "service.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace zserver {

using json = nlohmann::json;

namespace {

constexpr size_t kMaxSlotData = 64 * 1024;
constexpr int kMaxIds = 100;

// An answer that is already the client's: thrown by a handler, written by the exception handler.
struct ApiError : std::exception {
  ApiError(int s, std::string c, std::string m, int retry = 0, std::optional<int64_t> v = std::nullopt)
      : status(s), code(std::move(c)), message(std::move(m)), retryAfter(retry), version(v) {}
  const char* what() const noexcept override { return message.c_str(); }
  int status;
  std::string code, message;
  int retryAfter = 0;
  std::optional<int64_t> version;
};

const char* CodeOf(int status) {
  switch (status) {
    case 400: return "bad_request";
    case 401: return "unauthorized";
    case 404: return "not_found";
    case 405: return "bad_request";
    case 409: return "conflict";
    case 413: return "too_large";
    case 422: return "rejected";
    case 429: return "rate_limited";
    case 503: return "busy";
    default: return status >= 500 ? "internal" : "bad_request";
  }
}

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

[[noreturn]] void Fail(int status, std::string message) { throw ApiError{status, CodeOf(status), std::move(message)}; }

json Body(const httplib::Request& req) {
  json j = json::parse(req.body, nullptr, false);
  if (j.is_discarded()) Fail(400, "the body is not JSON");
  if (!j.is_object()) Fail(400, "the body is not a JSON object");
  return j;
}

std::string StringField(const json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end() || !it->is_string()) Fail(400, fmt::format("\"{}\" must be a string", name));
  return it->get<std::string>();
}

int64_t IntField(const json& j, const char* name, int64_t lo, int64_t hi) {
  auto it = j.find(name);
  if (it == j.end() || !(it->is_number_integer() || it->is_number_unsigned()))
    Fail(400, fmt::format("\"{}\" must be a whole number", name));
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
    Fail(400, fmt::format("\"{}\" is out of range", name));
  int64_t v = it->get<int64_t>();
  if (v < lo || v > hi) Fail(400, fmt::format("\"{}\" must be between {} and {}", name, lo, hi));
  return v;
}

int RowsParam(const httplib::Request& req) {
  if (!req.has_param("n")) return 10;
  std::string s = req.get_param_value("n");
  int n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || p != s.data() + s.size() || n < 1 || n > 100) Fail(400, "n must be a whole number from 1 to 100");
  return n;
}

bool KnownCycle(const std::string& c) { return c == "daily" || c == "alltime" || c == "challenge"; }

BoardKey KeyOf(const std::string& cycle, int64_t day) { return {cycle, cycle == "alltime" ? 0 : day}; }

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t TodayUtc() {
  int64_t ms = NowMs();
  return ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
}

std::string DayText(int64_t day) {
  std::chrono::year_month_day d{std::chrono::sys_days{std::chrono::days{day}}};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

uint64_t ChallengeSeed(const std::string& secret, int64_t day) {
  uint64_t s = HmacSha256First64(secret, "challenge " + DayText(day)) & ((uint64_t{1} << 53) - 1);
  return s == 0 ? 1 : s;
}

Service::Service(Store& store, VerifyPool& pool, ServiceOptions o)
    : store_(store),
      pool_(pool),
      options_(std::move(o)),
      tokens_(options_.tokenRate, options_.tokenBurst),
      signins_(options_.signinRate, options_.signinBurst),
      reads_(options_.readRate, options_.readBurst) {}

void Service::Install(httplib::Server& svr) {
  // The player of the request's bearer token, after its rate limit.
  auto authed = [this](const httplib::Request& req) {
    std::string h = req.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    if (h.rfind(bearer, 0) != 0 || h.size() == bearer.size()) Fail(401, "this call needs a bearer token; sign in first");
    std::string hash = Sha256Hex(h.substr(bearer.size()));
    std::optional<std::string> player = store_.PlayerOfToken(hash);
    if (!player) Fail(401, "the bearer token is not known; sign in again");
    int wait = 0;
    if (!tokens_.Take(hash, &wait)) throw ApiError{429, "rate_limited", "too many requests; slow down", wait};
    return *player;
  };
  auto open = [this](const httplib::Request& req) {
    int wait = 0;
    if (!reads_.Take(req.remote_addr, &wait)) throw ApiError{429, "rate_limited", "too many requests; slow down", wait};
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
    if (!signins_.Take(req.remote_addr, &wait)) throw ApiError{429, "rate_limited", "too many sign-ins; slow down", wait};
    json j = Body(req);
    std::string device = StringField(j, "device_key");
    if (!ValidDeviceKey(device)) Fail(400, "device_key must be 16 to 128 characters of A-Z a-z 0-9 _ -");
    std::string id = RandomHex(16);
    std::string token = RandomHex(32);  // 256 bits; only its hash is kept
    Player p = store_.SignIn(Sha256Hex("device " + device), id, "Player " + id.substr(0, 6), Sha256Hex(token));
    Answer(res, 200, {{"player_id", p.id}, {"token", token}, {"name", p.name}});
  });

  svr.Put("/v1/me/name", [this, authed](const httplib::Request& req, httplib::Response& res) {
    std::string player = authed(req);
    json j = Body(req);
    std::string name = StringField(j, "name");
    if (std::string why = CheckName(name); !why.empty()) Fail(400, why);
    if (!store_.SetName(player, name)) Fail(404, "the player is not known");
    Answer(res, 200, {{"player_id", player}, {"name", name}});
  });

  svr.Get("/v1/players", [this, open](const httplib::Request& req, httplib::Response& res) {
    open(req);
    std::vector<std::string> ids;
    std::string all = req.get_param_value("ids");
    for (size_t i = 0; i <= all.size() && !all.empty();) {
      size_t j = all.find(',', i);
      if (j == std::string::npos) j = all.size();
      if (j > i) ids.push_back(all.substr(i, j - i));
      i = j + 1;
    }
    if (ids.size() > kMaxIds) Fail(400, fmt::format("at most {} ids at once", kMaxIds));
    json players = json::array();
    for (const Player& p : store_.Players(ids)) players.push_back({{"player_id", p.id}, {"name", p.name}});
    Answer(res, 200, {{"players", players}});
  });

  svr.Post("/v1/scores", [this, authed](const httplib::Request& req, httplib::Response& res) {
    std::string player = authed(req);
    json j = Body(req);
    int64_t score = IntField(j, "score", 0, INT64_MAX);
    std::string cycle = StringField(j, "cycle");
    if (cycle != "alltime" && cycle != "challenge") Fail(400, "cycle must be \"alltime\" or \"challenge\"");
    std::string replay = StringField(j, "replay");
    Verdict v = pool_.Verify(replay);
    if (v.kind == Verdict::Kind::Busy) throw ApiError{503, "busy", "the server is busy replaying games; send it again shortly", 2};
    if (v.kind != Verdict::Kind::Played) Fail(422, v.error);
    if (v.score != score) Fail(422, fmt::format("the replay gives a score of {}, not the claimed {}", v.score, score));
    const int64_t day = TodayUtc();
    std::vector<BoardKey> boards;
    if (cycle == "challenge") {
      if (v.seed != ChallengeSeed(options_.challengeSecret, day))
        Fail(422, fmt::format("the game was not played on the challenge seed of {}", DayText(day)));
      if (v.game != 1) Fail(422, "a challenge score is the first game played on the challenge seed");
      boards.push_back(KeyOf("challenge", day));
    } else {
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
    int n = RowsParam(req);
    int64_t day = TodayUtc();
    Answer(res, 200, board(cycle, store_.Top(KeyOf(cycle, day), n), day));
  });

  svr.Get(R"(/v1/boards/([^/]+)/around/([^/]+))", [this, open, board](const httplib::Request& req, httplib::Response& res) {
    open(req);
    std::string cycle = req.matches[1];
    if (!KnownCycle(cycle)) Fail(404, "no such board; the boards are daily, alltime and challenge");
    int n = RowsParam(req);
    int64_t day = TodayUtc();
    Answer(res, 200, board(cycle, store_.Around(KeyOf(cycle, day), req.matches[2], n), day));
  });

  auto slotKey = [](const httplib::Request& req) {
    std::string key = req.matches[1];
    if (!ValidSlotKey(key)) Fail(400, "a slot key is 1 to 64 characters of A-Z a-z 0-9 _ . -");
    return key;
  };
  svr.Get(R"(/v1/slots/([^/]+))", [this, authed, slotKey](const httplib::Request& req, httplib::Response& res) {
    std::string player = authed(req);
    std::string key = slotKey(req);
    std::optional<Slot> s = store_.GetSlot(player, key);
    if (!s) Fail(404, "nothing is stored under that key");
    Answer(res, 200, {{"key", key}, {"version", s->version}, {"data", s->data}});
  });
  svr.Put(R"(/v1/slots/([^/]+))", [this, authed, slotKey](const httplib::Request& req, httplib::Response& res) {
    std::string player = authed(req);
    std::string key = slotKey(req);
    json j = Body(req);
    int64_t version = IntField(j, "version", 0, INT64_MAX - 1);
    std::string data = StringField(j, "data");
    if (data.size() > kMaxSlotData) throw ApiError{413, "too_large", "a slot holds at most 64 KiB"};
    bool stored = false;
    int64_t now = store_.PutSlot(player, key, version, data, &stored);
    if (!stored)
      throw ApiError{409, "conflict", fmt::format("the slot is at version {}, not {}; read it again first", now, version), 0, now};
    Answer(res, 200, {{"version", now}});
  });
  svr.Delete(R"(/v1/slots/([^/]+))", [this, authed, slotKey](const httplib::Request& req, httplib::Response& res) {
    std::string player = authed(req);
    std::string key = slotKey(req);
    store_.DeleteSlot(player, key);
    Answer(res, 200, {{"deleted", true}});
  });

  svr.Get("/v1/challenge", [this, open](const httplib::Request& req, httplib::Response& res) {
    open(req);
    int64_t day = TodayUtc();
    Answer(res, 200, {{"day", DayText(day)}, {"seed", ChallengeSeed(options_.challengeSecret, day)}});
  });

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
    if (!res.body.empty()) return;
    const char* message = res.status == 404   ? "no such call"
                          : res.status == 413 ? "the request body is larger than 256 KiB"
                                              : "the request could not be read";
    Write(res, ApiError(res.status, CodeOf(res.status), message));
  });
}

}  // namespace zserver
