// What the server does to keep players' credentials and its own secret safe: random values from
// the operating system, SHA-256 and HMAC (OpenSSL), names checked, and the token bucket.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zserver {

// `bytes` random bytes from the kernel, as lowercase hex. Throws when the kernel gives none.
std::string RandomHex(size_t bytes);
std::string Sha256Hex(const std::string& data);
// HMAC-SHA256 of `message` under `key`; the first 8 bytes as a number.
uint64_t HmacSha256First64(const std::string& key, const std::string& message);

// A device key is 16..128 characters of [A-Za-z0-9_-].
bool ValidDeviceKey(const std::string& key);
// A slot key is 1..64 characters of [A-Za-z0-9_.-].
bool ValidSlotKey(const std::string& key);
// A player name: valid UTF-8, 1..24 characters, letters and digits (any script), space, "_",
// "-" and "."; no control or formatting characters (which could hide or reorder text), no
// blank at either end. Returns an empty string when fine, else why not.
std::string CheckName(const std::string& name);

// Token buckets by key (a token's hash, or an address): `rate` requests a second on average,
// up to `burst` at once. rate <= 0 turns the limit off. Where the buckets live is the store's
// choice (Store::Limiter): several server processes on one store share them.
class RateLimiter {
 public:
  virtual ~RateLimiter() = default;
  // True when the request may go on; else false and `retryAfterSeconds` (at least 1) says when
  // it could.
  virtual bool Take(const std::string& key, int* retryAfterSeconds) = 0;
};

// The buckets in this process's memory: right for a store only one server process uses.
class LocalRateLimiter : public RateLimiter {
 public:
  LocalRateLimiter(double rate, double burst) : rate_(rate), burst_(burst) {}
  bool Take(const std::string& key, int* retryAfterSeconds) override;

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  double rate_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace zserver
