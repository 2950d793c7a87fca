#include "engine/random.h"

namespace engine {
namespace {
// splitmix64 seeding into xorshift64*: small, fast and identical on every build.
constexpr uint64_t kStartState = 0x9E3779B97F4A7C15ull;
uint64_t g_state = kStartState;
}

void Random::Reset() { g_state = kStartState; }

void Random::InitState(uint64_t seed) { g_state = StateForSeed(seed); }

uint64_t Random::State() { return g_state; }

// xorshift has one state it never leaves: zero. No state the generator reaches is zero.
void Random::SetState(uint64_t state) { g_state = state != 0 ? state : kStartState; }

uint64_t Random::Next() {
  g_state ^= g_state >> 12;
  g_state ^= g_state << 25;
  g_state ^= g_state >> 27;
  return g_state * 0x2545F4914F6CDD1Dull;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>(Next() % span));
}

float Random::Value() { return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace engine
