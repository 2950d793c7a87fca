#include "presentation/object_shaker.h"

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

float ObjectShaker::Draw(float lo, float hi) {
  // splitmix64; 24 bits of it give a float in [0, 1].
  uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  const float u = static_cast<float>(z >> 40) / static_cast<float>(1u << 24);
  return lo + (hi - lo) * u;
}

engine::Routine ObjectShaker::Shaking() {
  while (true) {
    const float step = engine::Time::fixedUnscaledDeltaTime();
    tick_ += step;
    tick2_ += step;
    if (tick2_ >= period) {
      tick2_ = 0;
      transform()->SetLocalPosition(
          originPos_ + engine::Vector3{Draw(min.x, max.x), Draw(min.y, max.y), 0});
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
