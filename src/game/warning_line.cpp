/*
 * The trigger callbacks keep a map of the pieces inside, and each physics step turns it into the
 * sprite's alpha. The wait is timed for the area, not per piece: it restarts only once the area is
 * empty.
 */
#include "game/warning_line.h"

#include "engine/time.h"

namespace zumbly {

void WarningLine::SetAlpha(float alpha) {
  if (deadline) deadline->color.a = alpha;
}

void WarningLine::FixedUpdate() {
  const float dt = engine::Time::fixedDeltaTime();
  if (fruits_.empty()) {
    fruitTick_ = 0;
    fadeInOutFlag_ = false;
    SetAlpha(0.0f);
    return;
  }
  fruitTick_ += dt;
  if (fruitTick_ > fruitDuration) fadeInOutFlag_ = true;
  if (!fadeInOutFlag_) {
    SetAlpha(0.0f);
    return;
  }
  tick_ += dt;
  if (tick_ > duration) {
    tick_ = 0;
    fadeInFlag_ = !fadeInFlag_;
  }
  // With duration 1, tick_ runs from 0 to 1, so alpha climbs to 0.5 or falls from it.
  SetAlpha(fadeInFlag_ ? tick_ * 0.5f : 0.5f - tick_ * 0.5f);
}

void WarningLine::OnTriggerEnter2D(engine::Collider2D* other) {
  if (!other) return;
  if (Fruit* fruit = other->gameObject()->GetComponent<Fruit>()) fruits_.try_emplace(fruit->GetInstanceID(), fruit);
}

void WarningLine::OnTriggerExit2D(engine::Collider2D* other) {
  if (!other) return;
  if (Fruit* fruit = other->gameObject()->GetComponent<Fruit>()) fruits_.erase(fruit->GetInstanceID());
}

}  // namespace zumbly
