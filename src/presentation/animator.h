// The animation player: its integer parameters, and the state last played. The game's animated
// content (a celebration's wobble, for one) reads the state and when it began.
#pragma once

#include <map>
#include <string>

#include "engine/object.h"

namespace zumbly {

class Animator : public engine::Component {
 public:
  void SetInteger(const std::string& name, int value) { ints_[name] = value; }
  int GetInteger(const std::string& name) const;
  // Plays `state` from `normalizedTime` (0: its start); layer -1 is every layer.
  void Play(const std::string& state, int layer = -1, float normalizedTime = 0.0f);
  const std::string& state() const { return state_; }
  int plays() const { return plays_; }
  // Unscaled seconds since the state began.
  float stateTime() const;

 private:
  std::map<std::string, int> ints_;
  std::string state_;
  int plays_ = 0;
  double startedAt_ = 0;
};

}  // namespace zumbly
