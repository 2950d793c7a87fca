// Game time as components read it. The engine writes it once per frame (and per fixed step).
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

class Time {
 public:
  // Scaled frame time; inside a fixed step it is the fixed step.
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float step);
  static float fixedUnscaledDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static double time();          // scaled seconds since start
  static double unscaledTime();  // unscaled seconds since start
  static double realtimeSinceStartup();
  static int64_t frameCount();
  static bool inFixedTimeStep();
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
};

// Wall-clock "now" for the game's own dates (reward windows, screenshot names). Injectable, so
// tests can set the date and the headless game can run on its simulated clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point Now() const = 0;
  // Offset of local time from UTC at that moment, in seconds.
  virtual int64_t UtcOffsetSeconds(std::chrono::system_clock::time_point t) const;

  // Local time in 100-nanosecond ticks since 1 January of year 1 (the stored reward time).
  int64_t LocalTicks() const;
  static int64_t TicksFromUnixSeconds(double unixSecondsLocal);
};

class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

// A clock that stands still until told to move; UTC unless an offset is given.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point start, int64_t utcOffset = 0)
      : now_(start), offset_(utcOffset) {}
  std::chrono::system_clock::time_point Now() const override { return now_; }
  int64_t UtcOffsetSeconds(std::chrono::system_clock::time_point) const override { return offset_; }
  void Advance(std::chrono::microseconds d) { now_ += d; }
  void Set(std::chrono::system_clock::time_point t) { now_ = t; }

 private:
  std::chrono::system_clock::time_point now_;
  int64_t offset_;
};

}  // namespace engine
