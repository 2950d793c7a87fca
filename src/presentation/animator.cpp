/*
 * Stores parameters and the played state's start time; nothing advances per frame, as stateTime
 * derives the elapsed time when asked.
 */
#include "presentation/animator.h"

#include "engine/time.h"

namespace zumbly {

int Animator::GetInteger(const std::string& name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

void Animator::Play(const std::string& state, int, float normalizedTime) {
  if (state_ != state) state_ = state;
  ++plays_;
  // Back-dates the start: 0.5 makes stateTime() begin at 0.5.
  startedAt_ = engine::Time::unscaledTime() - static_cast<double>(normalizedTime);
}

float Animator::stateTime() const { return static_cast<float>(engine::Time::unscaledTime() - startedAt_); }

}  // namespace zumbly
