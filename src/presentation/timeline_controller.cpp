/*
 * Finds its object's Timeline on demand and starts it, if there is one.
 */
#include "presentation/timeline_controller.h"

#include "presentation/timeline.h"

namespace zumbly {

void TimelineController::Play() {
  if (!director) director = GetComponent<Timeline>();
  if (director) director->Play();
}

}  // namespace zumbly
