// What the service reads out of a request: each body and parameter checked in one place, before
// any handler acts on it. A request that is not what the contract (API.md) says is thrown as an
// ApiError: the status, the code and one line a client may read, with nothing of the server in
// it. The fuzz harness drives these same functions.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace zserver {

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

// The error code of a status ("bad_request" for 400 and so on).
const char* CodeOf(int status);
[[noreturn]] void Fail(int status, std::string message);

inline constexpr size_t kMaxSlotData = 64 * 1024;
inline constexpr size_t kMaxIds = 100;

// POST /v1/signin: a valid device key.
std::string ParseSignIn(const std::string& body);
// PUT /v1/me/name: a name that CheckName takes.
std::string ParseName(const std::string& body);

struct ScoreSubmission {
  int64_t score = 0;
  std::string cycle;  // "alltime" or "challenge"
  std::string replay;
};
// POST /v1/scores (the record itself is the replay workers' to read).
ScoreSubmission ParseSubmission(const std::string& body);

struct SlotWrite {
  int64_t version = 0;
  std::string data;
};
// PUT /v1/slots/<key>
SlotWrite ParseSlotWrite(const std::string& body);
// The <key> of /v1/slots/<key>.
std::string CheckedSlotKey(const std::string& key);

// ?n= of a board read: 10 when absent, else 1..100.
int ParseRows(const std::optional<std::string>& n);
// ?ids= of /v1/players: the comma-separated ids, empty ones skipped, at most kMaxIds.
std::vector<std::string> ParseIds(const std::string& ids);

}  // namespace zserver
