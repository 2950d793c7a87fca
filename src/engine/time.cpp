/*
 * Serves game time from the current engine's TimeState and turns wall-clock moments into local
 * 100-nanosecond ticks. Every Time call goes through T(), which dereferences Engine::Current(), so
 * an engine must be current first. While inFixed is set, both the scaled and unscaled deltas give
 * the fixed step.
 */
#include "engine/time.h"

#include <ctime>

#include "engine/engine.h"

namespace engine {

namespace {
TimeState& T() { return Engine::Current()->timeState(); }
}  // namespace

float Time::deltaTime() { return T().inFixed ? T().fixedDelta : T().delta; }
float Time::unscaledDeltaTime() { return T().inFixed ? T().fixedDelta : T().unscaledDelta; }
float Time::fixedDeltaTime() { return T().fixedDelta; }
void Time::SetFixedDeltaTime(float step) { T().fixedDelta = step; }
float Time::fixedUnscaledDeltaTime() { return T().fixedDelta; }
float Time::timeScale() { return T().timeScale; }
// A negative scale is stored as 0, so time can stop but not run backwards.
void Time::SetTimeScale(float scale) { T().timeScale = scale < 0 ? 0 : scale; }
double Time::time() { return T().time; }
double Time::unscaledTime() { return T().unscaledTime; }
double Time::realtimeSinceStartup() { return T().realtime; }
int64_t Time::frameCount() { return T().frameCount; }
bool Time::inFixedTimeStep() { return T().inFixed; }
int Time::targetFrameRate() { return T().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { T().targetFrameRate = fps; }

int64_t Clock::UtcOffsetSeconds(std::chrono::system_clock::time_point t) const {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&tt, &local);
  return local.tm_gmtoff;
}

int64_t Clock::TicksFromUnixSeconds(double unixSecondsLocal) {
  // 1 January 1970 is 621355968000000000 ticks after 1 January of year 1.
  constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
  // The cast drops any fraction of a tick: 0.5 seconds adds 5000000.
  return kUnixEpochTicks + static_cast<int64_t>(unixSecondsLocal * 1e7);
}

int64_t Clock::LocalTicks() const {
  auto now = Now();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
  // Integer arithmetic throughout, so no precision is lost: one second past the epoch at offset
  // 3600 adds 10000000 + 36000000000 ticks.
  return kUnixEpochTicks + us * 10 + UtcOffsetSeconds(now) * 10000000LL;
}

}  // namespace engine
