// Checks of programmer errors: a call that breaks its contract (freeing twice, a negative size,
// a required reference left empty). Outside data never goes through here; bad files and bad
// answers get a log line and a safe default where they are read.
//
// ENGINE_ASSERT(condition, "format {}", args...) evaluates to the condition. When it fails:
// - with ENGINE_ASSERTS on (every build but Release, so the tests and the debug and developer
//   builds): prints the message with file and line to stderr and aborts, so the fault is found
//   where it happens;
// - in a Release build: logs the message as an error and yields false, so the caller takes its
//   safe way out: `if (!ENGINE_ASSERT(ok, "...")) return;`.
#pragma once

#include <fmt/format.h>

#include <string>

namespace engine {

#if defined(ENGINE_ASSERTS) && ENGINE_ASSERTS
inline constexpr bool kAssertsFatal = true;
#else
inline constexpr bool kAssertsFatal = false;
#endif

namespace detail {
// Never returns when asserts are fatal; else logs and returns false.
bool AssertFailed(const char* condition, const char* file, int line, const std::string& message);
}  // namespace detail

}  // namespace engine

#define ENGINE_ASSERT(condition, ...)                                                                  \
  (static_cast<bool>(condition) ||                                                                      \
   ::engine::detail::AssertFailed(#condition, __FILE__, __LINE__, ::fmt::format(__VA_ARGS__)))
