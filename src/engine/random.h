// One seedable source of randomness for the whole run, so a seeded game repeats exactly.
#pragma once

#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  // Back to the state the process started with (what ResetProcessState uses).
  static void Reset();
  // Integer in [minInclusive, maxExclusive); returns min when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Float in [0, 1].
  static float Value();

 private:
  static uint64_t Next();
};

}  // namespace engine
