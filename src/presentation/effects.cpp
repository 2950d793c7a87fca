/*
 * Drives small visual effects as engine components: sprite bursts, a timed hide, a shake and a
 * bob, plus thin starters that pass settings on to an animator, a timeline or a trail. The timed
 * pieces add up engine time in their own fields and act when it passes a limit. A burst needs its
 * sprites made in Awake before Play can launch them; Update then ages them and Place poses them.
 * The starters look up their target when they need it, keep it, and do nothing when there is none.
 */
#include "presentation/effects.h"

#include <cmath>
#include <numbers>

#include "engine/random.h"
#include "engine/time.h"
#include "presentation/timeline.h"

namespace zumbly {

// ------------------------------------------------------------------ ParticleSystem

void ParticleSystem::Awake() {
  // Returning here leaves particles_ empty, which Play takes as nothing to launch.
  if (!sprite || count <= 0) return;
  for (int i = 0; i < count; ++i) {
    engine::GameObject* g = engine::GameObject::Create("Particle", transform());
    g->transform()->SetLocalScale({size, size, 1});
    auto* sr = g->AddComponent<engine::SpriteRenderer>();
    sr->sprite = sprite;
    sr->color = color;
    sr->sortingOrder = sortingOrder;
    // Sprites wait hidden until Play, and later bursts reuse them.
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
    // Speeds run from 0.75 to just under 1.25 of the base, so the burst is not a perfect ring.
    // With 4 particles and speed 2 they are 1.5, 1.75, 2 and 2.25.
    float s = speed * (0.75f + 0.5f * static_cast<float>((i * 5) % n) / static_cast<float>(n));
    velocity_[static_cast<size_t>(i)] = {std::cos(a) * s, std::sin(a) * s};
    particles_[static_cast<size_t>(i)]->SetEnabled(true);
  }
  age_ = 0;
  playing_ = true;
  // Without this a replay would show the sprites where the last burst left them until the next
  // Update.
  Place(0);
}

void ParticleSystem::Place(float age) {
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

// ------------------------------------------------------------------ ParticleEffect

void ParticleEffect::OnEnable() {
  if (!particle) particle = gameObject()->GetComponentInChildren<ParticleSystem>(true);
  // A reused effect gets its full duration again on each activation.
  tick_ = 0;
}

void ParticleEffect::Update() {
  tick_ += engine::Time::deltaTime();
  if (tick_ < duration) return;
  tick_ = 0;
  gameObject()->SetActive(false);
}

// ------------------------------------------------------------------ ObjectShaker

void ObjectShaker::OnEnable() { originPos_ = transform()->localPosition(); }

void ObjectShaker::Shake() {
  tick_ = tick2_ = 0;
  isShakeOn_ = true;
  // A shake asked for during a shake runs a second routine on the same timers: together they
  // count twice as fast, and the first to reach the end settles the object.
  StartCoroutine(Shaking());
}

engine::Routine ObjectShaker::Shaking() {
  while (true) {
    // One fixed step is counted per pass and there is one pass per frame, so the shake's length
    // follows the frame rate.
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

// ------------------------------------------------------------------ FloatingUI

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
  p1_ = Position();
  // Both ends are fixed here; changing next later does not move them.
  p2_ = p1_ + next;
}

void FloatingUI::FixedUpdate() {
  engine::Vector3 from = toOrigin_ ? p2_ : p1_;
  engine::Vector3 to = toOrigin_ ? p1_ : p2_;
  float t = onWayTime > 0 ? engine::Clamp01(tick_ / onWayTime) : 1.0f;
  tick_ += engine::Time::fixedDeltaTime();
  if (tick_ > onWayTime) {
    tick_ = 0;
    toOrigin_ = !toOrigin_;
  }
  // from, to and t were read before the tick advanced, so the step that flips the direction still
  // finishes its leg. With onWayTime 1 and steps of 0.25, the fifth step lands on t = 1 and the
  // way back starts after it.
  SetPosition(engine::Vector3::Lerp(from, to, t));
}

// ------------------------------------------------------------------ starters

int Animator::GetInteger(const std::string& name) const {
  auto it = ints_.find(name);
  // A name that was never set reads as 0 and is not added to the map.
  return it == ints_.end() ? 0 : it->second;
}

void Animator::Play(const std::string& state, int, float normalizedTime) {
  if (state_ != state) state_ = state;
  ++plays_;
  // The offset counts as seconds: 0.5 at time 10 puts the start at 9.5, so stateTime begins at
  // 0.5.
  startedAt_ = engine::Time::unscaledTime() - static_cast<double>(normalizedTime);
}

float Animator::stateTime() const { return static_cast<float>(engine::Time::unscaledTime() - startedAt_); }

void AnimationController::OnEnable() {
  if (!animator) animator = gameObject()->GetComponentInChildren<Animator>(true);
  if (animator) animator->SetInteger("Anim", anim);
}

void TimelineController::Play() {
  if (!director) director = GetComponent<Timeline>();
  if (director) director->Play();
}

void TrailController::Update() {
  if (!trailRenderer) trailRenderer = GetComponent<TrailRenderer>();
  if (trailRenderer) trailRenderer->time = static_cast<float>(engine::Time::unscaledTime());
}

}  // namespace zumbly
