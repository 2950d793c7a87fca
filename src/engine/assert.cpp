/*
 * Reports a failed check, then either aborts or hands false back through the macro.
 */
#include "engine/assert.h"

#include <cstdio>
#include <cstdlib>

#include "engine/log.h"

namespace engine::detail {

bool AssertFailed(const char* condition, const char* file, int line, const std::string& message) {
  if constexpr (kAssertsFatal) {
    std::fprintf(stderr, "%s:%d: programmer error: %s (failed: %s)\n", file, line, message.c_str(), condition);
    // abort() need not flush open streams, so the message goes out first.
    std::fflush(stderr);
    std::abort();
  }
  Log::Error("programmer error: {} ({}:{})", message, file, line);
  return false;
}

}  // namespace engine::detail
