#include "engine/routine.h"

#include <algorithm>
#include <exception>

#include "engine/log.h"
#include "engine/time.h"

namespace engine {

namespace {
// Counts the passes that follow physics steps; a routine waiting for a step resumes in the first
// pass that began after it suspended.
int64_t g_fixedPass = 0;
}  // namespace

namespace {
// Routine frames by size class (multiples of 64 bytes up to 2 KB); a freed frame is kept for the
// next routine of its class. The lists hold the high-water mark of routines alive at once: a
// few dozen frames. Bigger frames, which no routine of ours has, go to the heap as usual.
class FrameLists {
 public:
  static constexpr std::size_t kStep = 64, kClasses = 32;
  ~FrameLists() {
    gone_ = true;  // a routine freed later in the thread's exit goes straight to the heap
    for (Free*& head : heads_)
      while (head) {
        Free* next = head->next;
        ::operator delete(head);
        head = next;
      }
  }
  static std::size_t ClassOf(std::size_t size) { return (size + kStep - 1) / kStep; }  // 1..
  void* Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses || gone_) return ::operator new(size);
    if (Free* f = heads_[c]) {
      heads_[c] = f->next;
      return f;
    }
    return ::operator new(c * kStep);
  }
  void Give(void* frame, std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses || gone_) return ::operator delete(frame);
    auto* f = static_cast<Free*>(frame);
    f->next = heads_[c];
    heads_[c] = f;
  }

 private:
  struct Free {
    Free* next;
  };
  Free* heads_[kClasses] = {};
  bool gone_ = false;
};

FrameLists& Frames() {
  thread_local FrameLists lists;
  return lists;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) { return Frames().Take(size); }
void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept { Frames().Give(frame, size); }

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("routine stopped by an exception: {}", e.what());
  } catch (...) {
    Log::Error("routine stopped by an unknown exception");
  }
}

void Routine::promise_type::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
  p->wait = kind;
  switch (kind) {
    case WaitKind::Seconds: p->wakeAt = Time::time() + wakeAt; break;
    case WaitKind::RealSeconds: p->wakeAt = Time::unscaledTime() + wakeAt; break;
    case WaitKind::NextFrame: p->stamp = Time::frameCount(); break;
    case WaitKind::FixedStep: p->stamp = g_fixedPass; break;
    case WaitKind::None: break;
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = nullptr;
  }
  return *this;
}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineId RoutineScheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint32_t id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  entries_.push_back({h, owner, id, false, false});
  Resume(entries_.size() - 1);
  return {id};
}

void RoutineScheduler::Resume(size_t index) {
  ++passDepth_;
  entries_[index].running = true;
  entries_[index].h.promise().wait = WaitKind::None;
  Routine::Handle h = entries_[index].h;
  h.resume();
  // The vector may have grown while the routine ran: index again, never hold a reference.
  entries_[index].running = false;
  if (entries_[index].dead || h.done() || h.promise().wait == WaitKind::None) Kill(index);
  --passDepth_;
  if (passDepth_ == 0 && needsCompact_) Compact();
}

void RoutineScheduler::Kill(size_t index) {
  Entry& e = entries_[index];
  if (e.running) {  // stopped from inside itself: freed once it suspends
    e.dead = true;
    return;
  }
  if (e.h) e.h.destroy();
  e.h = nullptr;
  e.dead = true;
  needsCompact_ = true;
  if (passDepth_ == 0) Compact();
}

void RoutineScheduler::Compact() {
  std::erase_if(entries_, [](const Entry& e) { return e.dead && !e.running && !e.h; });
  needsCompact_ = false;
}

void RoutineScheduler::Stop(RoutineId id) {
  ++passDepth_;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == id.value && !entries_[i].dead) Kill(i);
  if (--passDepth_ == 0 && needsCompact_) Compact();
}

void RoutineScheduler::StopAll(const Component* owner) {
  ++passDepth_;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].owner == owner && !entries_[i].dead) Kill(i);
  if (--passDepth_ == 0 && needsCompact_) Compact();
}

void RoutineScheduler::StopEverything() {
  for (auto& e : entries_) {
    if (e.h && !e.running) e.h.destroy();
    e.h = nullptr;
    e.dead = true;
  }
  if (passDepth_ == 0) entries_.clear();
}

void RoutineScheduler::RunFrameWaits() {
  ++passDepth_;
  const size_t count = entries_.size();
  const int64_t frame = Time::frameCount();
  const double now = Time::time();
  const double real = Time::unscaledTime();
  for (size_t i = 0; i < count; ++i) {
    Entry& e = entries_[i];
    if (e.dead || e.running) continue;
    const auto& p = e.h.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::NextFrame: ready = p.stamp < frame; break;
      case WaitKind::Seconds: ready = now >= p.wakeAt; break;
      case WaitKind::RealSeconds: ready = real >= p.wakeAt; break;
      default: break;
    }
    if (ready) Resume(i);
  }
  --passDepth_;
  if (passDepth_ == 0 && needsCompact_) Compact();
}

void RoutineScheduler::RunFixedWaits() {
  ++passDepth_;
  const int64_t pass = ++g_fixedPass;
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry& e = entries_[i];
    if (e.dead || e.running) continue;
    const auto& p = e.h.promise();
    if (p.wait == WaitKind::FixedStep && p.stamp < pass) Resume(i);
  }
  --passDepth_;
  if (passDepth_ == 0 && needsCompact_) Compact();
}

size_t RoutineScheduler::LiveCount() const {
  size_t n = 0;
  for (const auto& e : entries_) n += e.dead ? 0 : 1;
  return n;
}

}  // namespace engine
