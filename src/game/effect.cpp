/*
 * Counts fixed-step time from zero at every enable, so a reused effect lasts its full duration
 * before it is freed.
 */
#include "game/effect.h"

#include "engine/time.h"
#include "game/object_pool.h"

namespace zumbly {

void Effect::OnEnable() {
  tick_ = 0;
  reverse_ = duration > 0 ? 1.0f / duration : 0.0f;
}

void Effect::FixedUpdate() {
  tick_ += engine::Time::fixedDeltaTime();
  if (tick_ >= duration)
    if (ObjectPool* pool = ObjectPool::Instance()) pool->Free(gameObject());
}

}  // namespace zumbly
