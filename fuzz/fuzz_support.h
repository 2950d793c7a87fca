// What every harness shares: a quiet, bounded log and a check that stops the fuzzer with a
// message naming the broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/log.h"

namespace zumbly::fuzz {

inline void QuietLog() { engine::Log::SetEcho(false, false); }
inline void ClearLog() { engine::Log::Clear(); }
inline std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace zumbly::fuzz

// The start of a harness that needs nothing but the quiet log (libFuzzer calls it once).
#define FUZZ_QUIET_INITIALIZE()                        \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    zumbly::fuzz::QuietLog();                          \
    return 0;                                          \
  }

#define FUZZ_CHECK(cond)                                                              \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)
