// One seedable source of randomness for the whole run, so a seeded game repeats exactly.
#pragma once

#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  // Back to the state the process started with (what ResetProcessState uses).
  static void Reset();
  // The generator's whole state: what a game that begins now draws follows from it alone.
  static uint64_t State();
  static void SetState(uint64_t state);
  // The state InitState(seed) leaves (splitmix64 of the seed, never zero).
  static constexpr uint64_t StateForSeed(uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) | 1;
  }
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
