/*
 * Copies the unscaled clock into the trail's lifetime every frame, once a renderer is found.
 */
#include "presentation/trail_controller.h"

#include "engine/time.h"

namespace zumbly {

void TrailController::Update() {
  if (!trailRenderer) trailRenderer = GetComponent<TrailRenderer>();
  if (trailRenderer) trailRenderer->time = static_cast<float>(engine::Time::unscaledTime());
}

}  // namespace zumbly
