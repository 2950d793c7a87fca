#include "presentation/fireworks.h"

#include <cmath>


namespace zumbly {

namespace {
engine::Image* Piece(const char* name, engine::Transform* parent, const engine::Sprite* sprite, float size) {
  engine::GameObject* g = engine::GameObject::Create(name, parent);
  auto* rt = g->AddComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
  rt->pivot = {0.5f, 0.5f};
  rt->sizeDelta = {size, size};
  auto* img = g->AddComponent<engine::Image>();
  img->sprite = sprite;
  img->raycastTarget = false;
  img->color.a = 0;
  return img;
}
void Show(engine::Image* i, engine::Color c, float alpha) { i->color = {c.r, c.g, c.b, engine::Clamp01(alpha)}; }
}  // namespace

void Fireworks::Awake() {
  const int n = sparks > 0 ? sparks : 0;
  made_ = n;
  for (size_t s = 0; s < shells.size(); ++s) {
    glows_.push_back(Piece("Glow", transform(), glow, glowSize));
    rockets_.push_back(Piece("Rocket", transform(), spark, sparkSize * 0.8f));
    for (int i = 0; i < n; ++i) sparks_.push_back(Piece("Spark", transform(), spark, sparkSize));
  }
}

engine::Image* Fireworks::SparkOf(size_t shell, int index) const {
  if (shell >= rockets_.size()) return nullptr;  // not made yet, or no such shell
  if (index < 0) return rockets_[shell];
  const size_t i = shell * static_cast<size_t>(made_) + static_cast<size_t>(index);
  return index < made_ && i < sparks_.size() ? sparks_[i] : nullptr;
}

void Fireworks::Pose(float t) {
  if (glows_.size() != shells.size()) return;  // not made yet (or the shells changed since)
  const bool calm = reducedMotion && reducedMotion->Value();
  const int n = made_;
  for (size_t s = 0; s < shells.size(); ++s) {
    const Shell& shell = shells[s];
    engine::Image* rocket = rockets_[s];
    engine::Image* glow = glows_[s];
    const float age = t - shell.start;           // since it left the ground
    const float burst = age - rise;              // since it burst
    auto* rocketRt = rocket->rectTransform();
    // The climb: quick at first, slowing to the top.
    if (!calm && age >= 0 && burst < 0) {
      const float f = engine::Clamp01(age / rise);
      rocketRt->anchoredPosition = {shell.burst.x, shell.burst.y - rocketClimb * (1 - f) * (1 - f)};
      Show(rocket, {1.0f, 0.95f, 0.8f, 1}, 1.0f);
    } else {
      rocket->color.a = 0;
    }
    const float life = sparkLife;
    const bool lit = burst >= 0 && burst < life;
    // A flash of light where it bursts; a slow swell and fade when calm.
    if (lit) {
      const float f = burst / life;
      glow->rectTransform()->anchoredPosition = shell.burst;
      if (calm) {
        const float a = f < 0.4f ? f / 0.4f : (1 - f) / 0.6f;
        Show(glow, shell.color, 0.45f * a);
        glow->transform()->SetLocalScale({0.6f + 0.3f * f, 0.6f + 0.3f * f, 1});
      } else {
        Show(glow, shell.color, 0.9f * (1 - f) * (1 - f));
        glow->transform()->SetLocalScale({0.5f + 0.7f * f, 0.5f + 0.7f * f, 1});
      }
    } else {
      glow->color.a = 0;
    }
    for (int i = 0; i < n; ++i) {
      engine::Image* sp = sparks_[s * static_cast<size_t>(n) + static_cast<size_t>(i)];
      if (!lit) {
        sp->color.a = 0;
        continue;
      }
      const float f = burst / life;
      // Even directions, every other spark a little slower: a ring inside a ring.
      const float a = 2.0f * engine::kPi * (static_cast<float>(i) + 0.5f * static_cast<float>(s)) / static_cast<float>(n);
      const float speed = sparkSpeed * (i % 2 ? 0.72f : 1.0f);
      engine::Vector2 at;
      float alpha, size;
      if (calm) {
        const float r = 70.0f * (i % 2 ? 0.72f : 1.0f);
        at = {shell.burst.x + std::cos(a) * r, shell.burst.y + std::sin(a) * r};
        alpha = f < 0.4f ? f / 0.4f : (1 - f) / 0.6f;
        size = 0.7f;
      } else {
        // Drag slows the spark as it flies; gravity bends its path down.
        const float travel = speed * life * (1 - std::exp(-3.0f * burst / life)) / 3.0f;
        at = {shell.burst.x + std::cos(a) * travel, shell.burst.y + std::sin(a) * travel + 0.5f * gravity * burst * burst};
        alpha = 1 - f * f;
        size = 1.0f - 0.5f * f;
      }
      sp->rectTransform()->anchoredPosition = at;
      sp->transform()->SetLocalScale({size, size, 1});
      // Sparks twinkle white at the burst and take the shell's colour as they fly.
      const float w = calm ? 0.3f : engine::Clamp01(1 - f * 3);
      const engine::Color c{engine::Lerp(shell.color.r, 1, w), engine::Lerp(shell.color.g, 1, w),
                            engine::Lerp(shell.color.b, 1, w), 1};
      Show(sp, c, alpha);
    }
  }
}

}  // namespace zumbly
