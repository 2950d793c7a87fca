/*
 * Runs timed calls in list order from a single coroutine, which a new Play replaces.
 */
#include "presentation/timeline.h"

#include "engine/time.h"

namespace zumbly {

void Timeline::Play() {
  if (!gameObject()->activeInHierarchy()) return;
  if (running_) StopCoroutine(running_);
  running_ = StartCoroutine(Run());
}

engine::Routine Timeline::Run() {
  playing_ = true;
  float t = 0;
  for (const Entry& e : entries) {
    // An entry whose time has already passed fires in the same frame as the one before it.
    while (t < e.time) {
      co_await engine::NextFrame{};
      t += engine::Time::unscaledDeltaTime();
    }
    if (e.call) e.call();
  }
  playing_ = false;
  running_ = {};
}

}  // namespace zumbly
