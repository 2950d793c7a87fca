/*
 * Turns request bodies and parameters into typed values, or throws at the first thing that does
 * not fit. The body parsers go through Body, which yields a JSON object, and then through field
 * readers that check presence, type and range. Each refusal ends in Fail, so a value that is
 * returned has passed its checks. No state is kept between calls.
 */
#include "requests.h"

#include <charconv>
#include <climits>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "security.h"

namespace zserver {

using json = nlohmann::json;

namespace {

// Parses with exceptions off, so broken text comes back as a discarded value. Valid JSON such as
// [1] or 5 is refused as well, because the field readers look their names up in an object.
json Body(const std::string& body) {
  json j = json::parse(body, nullptr, false);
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
  // A number of 2^63 or more is held as unsigned and would turn negative in the int64_t read
  // below, so it has to be refused before that conversion.
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
    Fail(400, fmt::format("\"{}\" is out of range", name));
  int64_t v = it->get<int64_t>();
  if (v < lo || v > hi) Fail(400, fmt::format("\"{}\" must be between {} and {}", name, lo, hi));
  return v;
}

}  // namespace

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

void Fail(int status, std::string message) { throw ApiError{status, CodeOf(status), std::move(message)}; }

std::string ParseSignIn(const std::string& body) {
  std::string device = StringField(Body(body), "device_key");
  if (!ValidDeviceKey(device)) Fail(400, "device_key must be 16 to 128 characters of A-Z a-z 0-9 _ -");
  return device;
}

std::string ParseName(const std::string& body) {
  std::string name = StringField(Body(body), "name");
  if (std::string why = CheckName(name); !why.empty()) Fail(400, why);
  return name;
}

ScoreSubmission ParseSubmission(const std::string& body) {
  json j = Body(body);
  ScoreSubmission s;
  s.score = IntField(j, "score", 0, INT64_MAX);
  s.cycle = StringField(j, "cycle");
  if (s.cycle != "alltime" && s.cycle != "challenge") Fail(400, "cycle must be \"alltime\" or \"challenge\"");
  s.replay = StringField(j, "replay");
  return s;
}

SlotWrite ParseSlotWrite(const std::string& body) {
  json j = Body(body);
  SlotWrite w;
  // The store answers a successful write with version + 1, so the largest int64_t is left out to
  // keep that sum from overflowing.
  w.version = IntField(j, "version", 0, INT64_MAX - 1);
  w.data = StringField(j, "data");
  if (w.data.size() > kMaxSlotData) Fail(413, "a slot holds at most 64 KiB");
  return w;
}

std::string CheckedSlotKey(const std::string& key) {
  if (!ValidSlotKey(key)) Fail(400, "a slot key is 1 to 64 characters of A-Z a-z 0-9 _ . -");
  return key;
}

int ParseRows(const std::optional<std::string>& text) {
  if (!text) return 10;
  const std::string& s = *text;
  int n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // "5x" leaves p short of the end, "" sets ec, and "-5" parses but falls below 1; all three are
  // refused here.
  if (ec != std::errc() || p != s.data() + s.size() || n < 1 || n > 100) Fail(400, "n must be a whole number from 1 to 100");
  return n;
}

std::vector<std::string> ParseIds(const std::string& all) {
  std::vector<std::string> ids;
  // For "a,,b" the middle piece has j == i and is skipped, leaving a and b. At the last piece j is
  // the size, so i becomes size + 1 and the loop ends.
  for (size_t i = 0; i <= all.size() && !all.empty();) {
    size_t j = all.find(',', i);
    if (j == std::string::npos) j = all.size();
    if (j > i) ids.push_back(all.substr(i, j - i));
    if (ids.size() > kMaxIds) Fail(400, fmt::format("at most {} ids at once", kMaxIds));
    i = j + 1;
  }
  return ids;
}

}  // namespace zserver
