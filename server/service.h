// The HTTP/JSON service: routes, authentication, limits and errors, over a Store and a
// VerifyPool. Every answer, the errors too, is a JSON object; nothing of the store, the code or
// the machine reaches a client.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>

#include "requests.h"
#include "security.h"
#include "store.h"
#include "verify_pool.h"

namespace zserver {

struct ServiceOptions {
  double tokenRate = 20, tokenBurst = 60;     // per token, authenticated calls
  double signinRate = 5, signinBurst = 30;    // per address, sign-ins
  double readRate = 0, readBurst = 0;         // per address, calls without a token (0: no limit)
  double submitRate = 0.2, submitBurst = 10;  // per token, score submissions (on top of the above)
  std::string challengeSecret;                // the daily challenge's seeds come from it
};

// UTC days since 1970-01-01, and a day as "YYYY-MM-DD".
int64_t TodayUtc();
std::string DayText(int64_t day);
// The daily challenge's seed of `day`: HMAC-SHA256(secret, "challenge YYYY-MM-DD"), kept to 53
// bits so every JSON reader holds it exactly, never 0.
uint64_t ChallengeSeed(const std::string& secret, int64_t day);

class Service {
 public:
  Service(Store& store, VerifyPool& pool, ServiceOptions options);
  void Install(httplib::Server& server);

 private:
  Store& store_;
  VerifyPool& pool_;
  ServiceOptions options_;
  // Kept by the store: in Redis they hold across every server process on it.
  std::unique_ptr<RateLimiter> tokens_, signins_, reads_, submissions_;
};

}  // namespace zserver
