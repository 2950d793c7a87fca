// Picks an animation by number: sets "Anim" on the first animation player among the children.
#pragma once

#include "engine/object.h"
#include "presentation/animator.h"

namespace zumbly {

class AnimationController : public engine::Component {
 public:
  Animator* animator = nullptr;  // found when enabled if unset
  int anim = 0;
  void OnEnable() override;
};

}  // namespace zumbly
