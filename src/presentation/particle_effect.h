// Shows its particles for `duration` seconds, then hides its object.
#pragma once

#include "engine/object.h"
#include "presentation/particle_system.h"

namespace zumbly {

class ParticleEffect : public engine::Component {
 public:
  ParticleSystem* particle = nullptr;  // on the object or its children; found when enabled
  float duration = 1.0f;

  void OnEnable() override;
  void Update() override;
  float tick() const { return tick_; }

 private:
  float tick_ = 0;
};

}  // namespace zumbly
