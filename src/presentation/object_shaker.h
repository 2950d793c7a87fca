// Jitters its object around where it stood when enabled. Its offsets come from a generator of its
// own, not the game's random source: a shake (or a shake left out, with reduced motion) must not
// change what a seeded game or a replay draws next.
#pragma once

#include <cstdint>

#include "data/variable.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace zumbly {

class ObjectShaker : public engine::Component {
 public:
  float duration = 0.3f;
  float period = 0.03f;
  engine::Vector2 min{-0.1f, -0.1f};
  engine::Vector2 max{0.1f, 0.1f};
  // On: Shake does nothing (the player asked for a calm screen).
  const VariableBool* reducedMotion = nullptr;

  void OnEnable() override;
  void Shake();

  bool IsShakeOn() const { return isShakeOn_; }
  engine::Vector3 originPos() const { return originPos_; }
  float tick() const { return tick_; }
  float tick2() const { return tick2_; }

 private:
  engine::Routine Shaking();
  float Draw(float lo, float hi);

  engine::Vector3 originPos_{};
  bool isShakeOn_ = false;
  float tick_ = 0, tick2_ = 0;
  uint64_t rng_ = 0x2545f4914f6cdd1dull;
};

}  // namespace zumbly
