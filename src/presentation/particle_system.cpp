/*
 * Makes a fixed set of child sprites once and reuses them for each burst. Build comes first, from
 * Awake or an earlier caller; Play then sets directions and speeds, Update ages the burst, and
 * Place poses it until the sprites are hidden at the end.
 */
#include "presentation/particle_system.h"

#include <cmath>
#include <numbers>

#include "engine/time.h"

namespace zumbly {

void ParticleSystem::Awake() { Build(); }

void ParticleSystem::Build() {
  if (built_) return;
  // Set before the check, so a call without a sprite also counts as the one build: giving a sprite
  // later makes no particles.
  built_ = true;
  if (!sprite || count <= 0) return;
  particles_.reserve(static_cast<size_t>(count));
  velocity_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    engine::GameObject* g = engine::GameObject::Create("Particle", transform());
    g->transform()->SetLocalScale({size, size, 1});
    auto* sr = g->AddComponent<engine::SpriteRenderer>();
    sr->sprite = sprite;
    sr->color = color;
    sr->sortingOrder = sortingOrder;
    sr->SetEnabled(false);
    particles_.push_back(sr);
  }
}

void ParticleSystem::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleSystem::Play() {
  if (particles_.empty()) return;
  // Each play and each instance turns the star by the golden angle, so bursts side by side do
  // not line up.
  const float phase = static_cast<float>(GetInstanceID() + plays_++) * 2.39996f;
  const int n = static_cast<int>(particles_.size());
  velocity_.resize(particles_.size());
  for (int i = 0; i < n; ++i) {
    float a = phase + 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    // Stepping by 5 scatters the speeds around the ring: with 8 particles the first three get
    // 0.75, 1.0625 and 0.875 of speed.
    float s = speed * (0.75f + 0.5f * static_cast<float>((i * 5) % n) / static_cast<float>(n));
    velocity_[static_cast<size_t>(i)] = {std::cos(a) * s, std::sin(a) * s};
    particles_[static_cast<size_t>(i)]->SetEnabled(true);
  }
  age_ = 0;
  playing_ = true;
  Place(0);
}

void ParticleSystem::Place(float age) {
  // The test keeps a zero lifetime from dividing by zero; such a burst is placed fully
  // transparent.
  const float alpha = lifetime > 0 ? engine::Clamp01(1.0f - age / lifetime) : 0.0f;
  for (size_t i = 0; i < particles_.size(); ++i) {
    engine::Vector2 v = velocity_[i];
    particles_[i]->transform()->SetLocalPosition({v.x * age, v.y * age + 0.5f * gravity * age * age, 0});
    particles_[i]->color.a = color.a * alpha;
  }
}

void ParticleSystem::Update() {
  if (!playing_) return;
  age_ += engine::Time::deltaTime();
  if (age_ < lifetime) return Place(age_);
  for (engine::SpriteRenderer* sr : particles_) sr->SetEnabled(false);
  playing_ = false;
}

}  // namespace zumbly
