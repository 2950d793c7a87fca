// Routines: C++20 coroutines owned by a component.
//
//   Routine Fruit::PopIn() { while (...) { ...; co_await NextFrame{}; } }
//   StartCoroutine(PopIn());
//
// A routine runs at once up to its first wait. It is stopped (its frame freed) when its owner
// stops all routines, is deactivated, or is destroyed.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;

struct NextFrame {};
struct Seconds { float seconds; };       // scaled game time
struct RealSeconds { float seconds; };   // unscaled time
struct FixedStep {};                     // resumes after the next physics step

enum class WaitKind : uint8_t { None, NextFrame, Seconds, RealSeconds, FixedStep };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double wakeAt = 0;
    int64_t stamp = 0;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames come from a per-thread free list kept by size, so a piece that pops in or a timer
    // that starts during play reuses the frame of one that ended instead of going to the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    struct Awaiter {
      promise_type* p;
      WaitKind kind;
      double wakeAt;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) noexcept;
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(NextFrame) { return {this, WaitKind::NextFrame, 0}; }
    Awaiter await_transform(Seconds s) { return {this, WaitKind::Seconds, s.seconds}; }
    Awaiter await_transform(RealSeconds s) { return {this, WaitKind::RealSeconds, s.seconds}; }
    Awaiter await_transform(FixedStep) { return {this, WaitKind::FixedStep, 0}; }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

// Identifies a started routine, to stop just that one.
struct RoutineId {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
};

// The engine's list of live routines, resumed at the points of the frame their waits name.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  RoutineId Start(Component* owner, Routine routine);
  void Stop(RoutineId id);
  void StopAll(const Component* owner);
  void StopEverything();
  // Resume every routine waiting for `kind` whose wait is over (called at the frame's points).
  void RunFrameWaits();
  void RunFixedWaits();
  size_t LiveCount() const;

 private:
  struct Entry {
    Routine::Handle h;
    Component* owner;
    uint32_t id;
    bool running;
    bool dead;
  };
  void Resume(size_t index);
  void Kill(size_t index);
  void Compact();

  std::vector<Entry> entries_;
  uint32_t nextId_ = 1;
  int passDepth_ = 0;
  bool needsCompact_ = false;
};

}  // namespace engine
