// A pooled effect that goes back to the pool once its time is up (counted in physics steps).
#pragma once

#include "engine/object.h"

namespace zumbly {

class Effect : public engine::Component {
 public:
  float duration = 0.5f;

  void OnEnable() override;
  void FixedUpdate() override;
  float tick() const { return tick_; }

 private:
  float tick_ = 0;
  float reverse_ = 0;
};

}  // namespace zumbly
