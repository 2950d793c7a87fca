/*
 * Steps through a list of sprites while an alpha curve fades them. UISpriteAnimation does so in a
 * coroutine started on enable, SpriteEffect in FixedUpdate, after which it hands its object to the
 * pool. In both, `tick_` times the whole run and `tickPerFrame_` the current sprite. The time per
 * sprite and the curve's scale are worked out in OnEnable, so a changed `duration` or sprite list
 * takes full effect only at the next enable.
 */
#include "presentation/sprite_animation.h"

#include "engine/time.h"
#include "game/object_pool.h"

namespace zumbly {

// Outside the keys the nearest end value holds. Linear(1, 0) at t = 0.25 gives 0.75.
float AlphaCurve::Evaluate(float t) const {
  if (keys.empty()) return 1.0f;
  if (t <= keys.front().first) return keys.front().second;
  for (size_t i = 1; i < keys.size(); ++i) {
    const auto& [t1, a1] = keys[i];
    if (t <= t1) {
      const auto& [t0, a0] = keys[i - 1];
      return t1 > t0 ? engine::Lerp(a0, a1, (t - t0) / (t1 - t0)) : a1;
    }
  }
  return keys.back().second;
}

namespace {
// An empty frame list still runs its time out; it just never changes frame.
float TimePerFrame(float duration, size_t count) {
  return count > 0 ? duration / static_cast<float>(count) : duration;
}
}  // namespace

// ------------------------------------------------------------------ UISpriteAnimation

void UISpriteAnimation::OnEnable() {
  target = GetComponent<engine::Image>();
  timePerFrame_ = TimePerFrame(duration, sprites.size());
  tick_ = tickPerFrame_ = 0;
  currentFrame_ = 0;
  Show(0);
  // Turns `tick_` into the curve's 0 to 1 time; a zero duration falls back to 1 instead of
  // dividing by zero.
  reverse_ = duration > 0 ? 1.0f / duration : 1.0f;
  StartCoroutine(Animate());
}

void UISpriteAnimation::Show(int frame) {
  if (target && frame >= 0 && frame < static_cast<int>(sprites.size())) target->sprite = sprites[static_cast<size_t>(frame)];
}

engine::Routine UISpriteAnimation::Animate() {
  running_ = true;
  const int count = static_cast<int>(sprites.size());
  while (true) {
    // Advanced by the physics step per displayed frame, as the other effects count their time.
    const float step = engine::Time::fixedDeltaTime();
    tickPerFrame_ += step;
    tick_ += step;
    if (!loop) {
      // A single run ends on whichever comes first, its time or its sprites, and leaves the last
      // sprite and alpha on the image.
      if (tick_ >= duration) {
        tick_ = 0;
        break;
      }
      if (count > 0 && tickPerFrame_ >= timePerFrame_) {
        // The overshoot is dropped, so a sprite lasts whole steps: 0.125 s at a step of 0.02 s
        // takes seven of them, 0.14 s.
        tickPerFrame_ = 0;
        if (++currentFrame_ >= count) {
          currentFrame_ = 0;
          break;
        }
        Show(currentFrame_);
      }
    } else {
      // A wrap adds the step again in the same frame, so a loop keeps its length.
      if (tick_ >= duration) {
        // Only the alpha clock starts over here; the sprite and its own timer carry on.
        tick_ = 0;
        continue;
      }
      if (count > 0 && tickPerFrame_ >= timePerFrame_) {
        tickPerFrame_ = 0;
        if (++currentFrame_ >= count) {
          // Sprite 0 is not shown again: the last one stays until sprite 1's turn.
          currentFrame_ = 0;
          continue;
        }
        Show(currentFrame_);
      }
    }
    if (target) target->color.a = alphaCurve.Evaluate(reverse_ * tick_);
    co_await engine::NextFrame{};
  }
  running_ = false;
}

// ------------------------------------------------------------------ SpriteEffect

void SpriteEffect::OnEnable() {
  spriteRenderer = GetComponent<engine::SpriteRenderer>();
  timePerFrame_ = TimePerFrame(duration, sprites.size());
  tick_ = tickPerFrame_ = 0;
  currentFrame_ = 0;
  Show(0);
  reverse_ = duration > 0 ? 1.0f / duration : 1.0f;
  // Set at once, so a reused effect does not show the alpha its last run ended on until the first
  // physics step.
  if (spriteRenderer) spriteRenderer->color.a = alphaCurve.Evaluate(0);
}

void SpriteEffect::Show(int frame) {
  if (spriteRenderer && frame >= 0 && frame < static_cast<int>(sprites.size()))
    spriteRenderer->sprite = sprites[static_cast<size_t>(frame)];
}

void SpriteEffect::Finish() {
  tick_ = 0;
  if (ObjectPool* pool = ObjectPool::Instance()) pool->Free(gameObject());
}

void SpriteEffect::FixedUpdate() {
  const float step = engine::Time::fixedDeltaTime();
  tickPerFrame_ += step;
  tick_ += step;
  // Tested before anything is drawn: once Finish has freed the object, this step must not touch
  // its picture.
  if (tick_ >= duration) return Finish();
  const int count = static_cast<int>(sprites.size());
  if (count > 0 && tickPerFrame_ >= timePerFrame_) {
    tickPerFrame_ = 0;
    if (++currentFrame_ >= count) {
      currentFrame_ = 0;
      return Finish();
    }
    Show(currentFrame_);
  }
  if (spriteRenderer) spriteRenderer->color.a = alphaCurve.Evaluate(reverse_ * tick_);
}

}  // namespace zumbly
