#include "game/dotted_line.h"

namespace zumbly {

void DottedLine::SetLocalTarget(engine::Vector3 t) {
  localTarget_ = t;
  if (!spriteRenderer || !spriteRenderer->sprite) return;
  // The dot sprite hangs from the line's origin: stretch it in y to reach the target, centred half-way.
  engine::Transform* s = spriteRenderer->transform();
  float spriteHeight = spriteRenderer->sprite->sizeInUnits().y;
  float length = t.Length();
  if (spriteHeight <= 0) return;
  s->SetLocalPosition({t.x * 0.5f, t.y * 0.5f, 0});
  s->SetLocalScale({1, length / spriteHeight, 1});
}

}  // namespace zumbly
