#include "presentation/object_shaker.h"

#include "engine/random.h"
#include "engine/time.h"

namespace zumbly {

void ObjectShaker::OnEnable() { originPos_ = transform()->localPosition(); }

void ObjectShaker::Shake() {
  if (reducedMotion && reducedMotion->Value()) return;
  tick_ = tick2_ = 0;
  isShakeOn_ = true;
  // A shake asked for during a shake runs a second routine on the same timers: together they
  // count twice as fast, and the first to reach the end settles the object.
  StartCoroutine(Shaking());
}

engine::Routine ObjectShaker::Shaking() {
  while (true) {
    const float step = engine::Time::fixedUnscaledDeltaTime();
    tick_ += step;
    tick2_ += step;
    if (tick2_ >= period) {
      tick2_ = 0;
      transform()->SetLocalPosition(
          originPos_ + engine::Vector3{engine::Random::Range(min.x, max.x), engine::Random::Range(min.y, max.y), 0});
    }
    if (tick_ >= duration) {
      tick_ = tick2_ = 0;
      isShakeOn_ = false;
      transform()->SetLocalPosition(originPos_);
      co_return;
    }
    co_await engine::NextFrame{};
  }
}

}  // namespace zumbly
