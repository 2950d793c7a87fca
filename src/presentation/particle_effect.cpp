/*
 * Counts time from each activation and deactivates its own object at the limit, which also ends
 * the counting.
 */
#include "presentation/particle_effect.h"

#include "engine/time.h"

namespace zumbly {

void ParticleEffect::OnEnable() {
  if (!particle) particle = gameObject()->GetComponentInChildren<ParticleSystem>(true);
  tick_ = 0;
}

void ParticleEffect::Update() {
  tick_ += engine::Time::deltaTime();
  if (tick_ < duration) return;
  tick_ = 0;
  gameObject()->SetActive(false);
}

}  // namespace zumbly
