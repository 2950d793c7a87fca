// A show over the board that runs for `duration` seconds of game time and then hides its object:
// activating it again starts it afresh. Each frame places its pictures as they stand that far in
// (`Pose`); a paused board holds it still. The fanfares and the fireworks are shows.
#pragma once

#include "engine/object.h"
#include "engine/time.h"

namespace zumbly {

class TimedShow : public engine::Component {
 public:
  float duration;

  explicit TimedShow(float seconds) : duration(seconds) {}
  void OnEnable() override {
    tick_ = 0;
    Pose(0);
  }
  void Update() override {
    tick_ += engine::Time::deltaTime();
    if (tick_ >= duration) {
      tick_ = 0;
      gameObject()->SetActive(false);
      return;
    }
    Pose(tick_);
  }
  float tick() const { return tick_; }
  // Places everything as it stands `t` seconds in (Update calls it; tests may too).
  virtual void Pose(float t) = 0;

 private:
  float tick_ = 0;
};

}  // namespace zumbly
