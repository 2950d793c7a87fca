/*
 * Supplies random tokens, hashes, text checks and request limiting to the service. The hash and
 * random functions hand their bytes to Hex, so their results are plain lowercase text that can
 * serve as keys in the store. The checks only report a verdict; turning it into an error is the
 * caller's work. Only LocalRateLimiter keeps state, a map of buckets guarded by its mutex.
 */
#include "security.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include "engine/utf8.h"

namespace zserver {

namespace {
std::string Hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    s[2 * i] = digits[p[i] >> 4];
    s[2 * i + 1] = digits[p[i] & 15];
  }
  return s;
}
}  // namespace

// Gives two hex characters for each byte, so 32 bytes make 64 characters. The kernel may deliver
// fewer bytes than asked or be interrupted by a signal, so the loop goes on from `got` until the
// buffer is full.
std::string RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the kernel gives no random bytes");
    got += static_cast<size_t>(n);
  }
  return Hex(reinterpret_cast<const unsigned char*>(raw.data()), bytes);
}

std::string Sha256Hex(const std::string& data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  return Hex(md, len);
}

uint64_t HmacSha256First64(const std::string& key, const std::string& message) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), md, &len);
  uint64_t v = 0;
  // The first digest byte ends up as the highest: bytes 01 02 03 and so on give 0x010203... on
  // every machine, whatever its byte order.
  for (int i = 0; i < 8; ++i) v = (v << 8) | md[i];
  return v;
}

bool ValidDeviceKey(const std::string& key) {
  if (key.size() < 16 || key.size() > 128) return false;
  // The bytes are read as unsigned because isalnum is undefined for a negative char, which a byte
  // of 0x80 or more could otherwise become.
  for (unsigned char c : key)
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  return true;
}

bool ValidSlotKey(const std::string& key) {
  if (key.empty() || key.size() > 64) return false;
  for (unsigned char c : key)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

std::string CheckName(const std::string& name) {
  std::u32string chars = engine::DecodeUtf8(name);
  // Decoding and encoding again must give the same bytes. The length limit below then counts
  // decoded characters, not bytes, so 24 three-byte letters still fit.
  if (engine::EncodeUtf8(chars) != name) return "the name is not valid UTF-8";
  if (chars.empty()) return "the name is empty";
  if (chars.size() > 24) return "the name is longer than 24 characters";
  if (chars.front() == U' ' || chars.back() == U' ') return "the name begins or ends with a blank";
  for (char32_t c : chars) {
    if (c == engine::kReplacementCharacter) return "the name is not valid UTF-8";
    if (c < 0x80) {
      if (std::isalnum(static_cast<int>(c)) || c == U' ' || c == U'_' || c == U'-' || c == U'.') continue;
      return "the name may hold only letters, digits, blanks and _ - .";
    }
    // Outside ASCII: C1 controls, the no-break and odd-width spaces, zero-width and direction
    // marks, separators, private use, specials and noncharacters are refused; the letters and
    // digits of the world's scripts are not.
    const bool bad = c < 0xA0 || c == 0xA0 || c == 0xAD || (c >= 0x2000 && c <= 0x206F) || c == 0x3000 ||
                     (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
                     (c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0xE0000) || (c & 0xFFFE) == 0xFFFE;
    // The last test above catches the final two code points of each plane: 0x1FFFE & 0xFFFE is
    // 0xFFFE, and so is 0x1FFFF & 0xFFFE.
    if (bad) return "the name holds a control or formatting character";
  }
  return {};
}

// Tokens are refilled from the time passed since the bucket was last touched, so no timer is
// needed. With a rate of 0.2 and a burst of 10, ten calls at once pass and the eleventh is told to
// wait ceil(1 / 0.2) = 5 seconds. A refused call spends nothing. A rate of zero returns first,
// before the division by rate_.
bool LocalRateLimiter::Take(const std::string& key, int* retryAfterSeconds) {
  if (rate_ <= 0) return true;
  auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  // Forget full buckets now and then, so a stream of one-off keys cannot grow the map forever.
  if (buckets_.size() > 100000) {
    // A bucket that has refilled to the burst equals the one a new key would get, so erasing it
    // changes no later answer.
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      double t = it->second.tokens + std::chrono::duration<double>(now - it->second.at).count() * rate_;
      it = t >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.at).count() * rate_);
    b.at = now;
  }
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return true;
  }
  // At most a day, so that a tiny rate cannot overflow the answer.
  if (retryAfterSeconds) *retryAfterSeconds = static_cast<int>(std::clamp(std::ceil((1.0 - b.tokens) / rate_), 1.0, 86400.0));
  return false;
}

}  // namespace zserver
