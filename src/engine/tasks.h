// How work that may run beside the frame is started: std::async(engine::kBackgroundLaunch, f)
// runs f on a thread of its own where the platform has threads, and on the first get() where it
// has none (the single-threaded browser build). Either way the results are the same. Work
// that only runs ahead of need (made anyway when first used) is simply not started without
// threads: see kHasThreads.
#pragma once

#include <future>

namespace engine {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHasThreads = false;  // std::thread cannot start one
inline constexpr std::launch kBackgroundLaunch = std::launch::deferred;
#else
inline constexpr bool kHasThreads = true;
inline constexpr std::launch kBackgroundLaunch = std::launch::async;
#endif

}  // namespace engine
