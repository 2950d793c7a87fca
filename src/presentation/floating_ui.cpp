/*
 * Moves an item back and forth between two points fixed at Start, through the anchored position if
 * there is a RectTransform and the local position otherwise.
 */
#include "presentation/floating_ui.h"

#include "engine/time.h"

namespace zumbly {

engine::Vector3 FloatingUI::Position() const {
  if (rectTransform) return {rectTransform->anchoredPosition.x, rectTransform->anchoredPosition.y, 0};
  return transform()->localPosition();
}

void FloatingUI::SetPosition(engine::Vector3 p) {
  if (rectTransform) rectTransform->anchoredPosition = {p.x, p.y};
  else transform()->SetLocalPosition(p);
}

void FloatingUI::Start() {
  if (!rectTransform) rectTransform = GetComponent<engine::RectTransform>();
  // Read after the lookup, so the start is in the same coordinates that SetPosition writes.
  p1_ = Position();
  p2_ = p1_ + next;
}

void FloatingUI::FixedUpdate() {
  engine::Vector3 from = toOrigin_ ? p2_ : p1_;
  engine::Vector3 to = toOrigin_ ? p1_ : p2_;
  // With onWayTime 0 there is no division, and the item jumps a whole leg per step.
  float t = onWayTime > 0 ? engine::Clamp01(tick_ / onWayTime) : 1.0f;
  tick_ += engine::Time::fixedDeltaTime();
  if (tick_ > onWayTime) {
    tick_ = 0;
    toOrigin_ = !toOrigin_;
  }
  SetPosition(engine::Vector3::Lerp(from, to, t));
}

}  // namespace zumbly
