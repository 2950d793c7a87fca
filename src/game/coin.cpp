#include "game/coin.h"

#include <cmath>

#include "engine/time.h"
#include "game/object_pool.h"
#include "presentation/effects.h"

namespace zumbly {

using engine::Vector3;

namespace {
float CanvasScale(engine::RectTransform* rt) {
  engine::Canvas* c = rt ? rt->canvas() : nullptr;
  float s = c ? c->scaleFactor() : 1.0f;
  return s > 0 ? s : 1.0f;
}
uint32_t g_coinSeed = 0x9E3779B9u;
}  // namespace

// The fan is drawn from the coin's own sequence, not the game's random source: a seeded game
// plays the same with or without coins on screen.
float Coin::Random01() {
  seed_ = seed_ * 1664525u + 1013904223u;
  return static_cast<float>(seed_ >> 8) / 16777216.0f;
}

void Coin::Fly() {
  seed_ = (g_coinSeed += 0x6D2B79F5u);
  flying_ = true;
  StartCoroutine(Flight());
}

// Real frame time: coins won from the game-over popup land while the board stands still.
engine::Routine Coin::Flight() {
  co_await engine::NextFrame{};
  auto* rt = GetComponent<engine::RectTransform>();
  const float r = Random01() * angle;
  const float theta = (r - angle * 0.5f + 270.0f) * engine::kDeg2Rad;
  const float v = creationForce * (1.0f + 0.5f * Random01());
  const float f = additionalForce * (1.0f + 0.5f * Random01());
  Vector3 burst{v * std::cos(theta), v * std::sin(theta), 0};
  Vector3 pull{};
  for (;;) {
    const float dt = engine::Time::unscaledDeltaTime();
    const float scale = CanvasScale(rt);
    // In canvas units from here on.
    Vector3 here = rt ? rt->ScreenPosition() : transform()->position();
    here = here / scale;
    const Vector3 goal = target / scale;
    Vector3 to = goal - here;
    to.z = 0;
    const float distance = std::sqrt(to.x * to.x + to.y * to.y);
    const Vector3 dir = distance < 0.00001f ? Vector3{} : to / distance;
    Vector3 step;
    if (distance > kHomingDistance) {
      pull += dir * (f * dt);
      step = pull + burst;
      burst *= 0.9f;
    } else {
      step = dir * (kHomingSpeed * dt);
    }
    const float stepLength = std::sqrt(step.x * step.x + step.y * step.y);
    velocity = step;
    if (distance < stepLength) {
      // Landed: it does not overshoot, it is simply there.
      if (rt) rt->SetScreenPosition(target);
      flying_ = false;
      onCoinArrived_.Invoke();
      onCoinArrived_.RemoveAllListeners();
      if (ObjectPool* pool = ObjectPool::Instance()) pool->Free(gameObject());
      co_return;
    }
    Vector3 next = (here + step) * scale;
    if (rt) rt->SetScreenPosition(next);
    else transform()->SetPosition(next);
    co_await engine::NextFrame{};
  }
}

void CoinText::OnEnable() {
  unscaled = false;
  if (!text) text = gameObject()->GetComponentInChildren<engine::Text>(true);
  if (!animator) animator = GetComponent<Animator>();
  if (animator) animator->Play("Run");
  age_ = 0;
  StartCoroutine(Run());
}

// "Run": the label rises 140 units and fades out over its life.
engine::Routine CoinText::Run() {
  auto* rt = GetComponent<engine::RectTransform>();
  co_await engine::NextFrame{};
  if (rt) start_ = rt->anchoredPosition;  // where the maker put it
  for (;;) {
    age_ += unscaled ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    if (age_ >= kLife) break;
    const float t = age_ / kLife;
    if (rt) rt->anchoredPosition = {start_.x, start_.y + 140.0f * t};
    if (text) text->color.a = t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f;
    co_await engine::NextFrame{};
  }
  if (ObjectPool* pool = ObjectPool::Instance()) pool->Free(gameObject());
  else gameObject()->SetActive(false);
}

}  // namespace zumbly
