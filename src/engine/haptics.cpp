/*
 * Logs each vibration request and records its duration in one process-wide list.
 */
#include "engine/haptics.h"

#include "engine/log.h"

namespace engine {

namespace {

constexpr size_t kMaxCalls = 256;

std::vector<int>& CallList() {
  static std::vector<int> calls;
  return calls;
}

}  // namespace

void Haptics::Vibrate(int milliseconds) {
  Log::Info("haptics: vibrate {} ms", milliseconds);
  std::vector<int>& calls = CallList();
  if (calls.capacity() < kMaxCalls) calls.reserve(kMaxCalls);  // then it never grows
  // At 256 entries the oldest 128 go, leaving 129 after the push.
  if (calls.size() >= kMaxCalls) calls.erase(calls.begin(), calls.begin() + kMaxCalls / 2);
  calls.push_back(milliseconds);
}

// A live view: a later Vibrate or Clear changes what it shows.
const std::vector<int>& Haptics::Calls() { return CallList(); }

void Haptics::Clear() { CallList().clear(); }

}  // namespace engine
