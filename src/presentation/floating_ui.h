// Bobs an interface item between where it starts and `next` away from it, one leg per
// `onWayTime`, counted in physics steps.
#pragma once

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace zumbly {

class FloatingUI : public engine::Component {
 public:
  engine::RectTransform* rectTransform = nullptr;  // found on the object when first active
  engine::Vector3 next{0, 20, 0};
  float onWayTime = 1.0f;

  void Start() override;
  void FixedUpdate() override;

  engine::Vector3 p1() const { return p1_; }
  engine::Vector3 p2() const { return p2_; }
  bool toOrigin() const { return toOrigin_; }

 private:
  engine::Vector3 Position() const;
  void SetPosition(engine::Vector3 p);

  engine::Vector3 p1_{}, p2_{};
  bool toOrigin_ = false;
  float tick_ = 0;
};

}  // namespace zumbly
