/*
 * Sends the number again at every enabling; with no player found, nothing happens.
 */
#include "presentation/animation_controller.h"

namespace zumbly {

void AnimationController::OnEnable() {
  if (!animator) animator = gameObject()->GetComponentInChildren<Animator>(true);
  if (animator) animator->SetInteger("Anim", anim);
}

}  // namespace zumbly
