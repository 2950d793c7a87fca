#include "presentation/fanfare.h"

#include <algorithm>
#include <cmath>


namespace zumbly {

namespace {
float Fade(float t, float in, float out, float end) {
  if (t < in) return engine::Clamp01(t / in);
  if (t > end - out) return engine::Clamp01((end - t) / out);
  return 1.0f;
}
// A fixed scatter in [0, 1): neighbouring flakes land far apart in place and in time.
float Scatter(float x) {
  const float v = std::sin(x) * 43758.5453f;
  return v - std::floor(v);
}
void SetAlpha(engine::Image* i, float a) { i->color.a = engine::Clamp01(a); }
}  // namespace

void Fanfare::Awake() {
  rest_.clear();
  for (engine::Image* t : trumpets) rest_.push_back(t->rectTransform() ? t->rectTransform()->anchoredPosition : engine::Vector2{});
}

void Fanfare::Pose(float t) {
  const bool calm = reducedMotion && reducedMotion->Value();
  const float whole = Fade(t, 0.2f, 0.35f, duration);
  for (size_t i = 0; i < trumpets.size() && i < rest_.size(); ++i) {
    engine::Image* img = trumpets[i];
    engine::RectTransform* rt = img->rectTransform();
    if (!rt) continue;
    const float side = rest_[i].x < 0 ? -1.0f : 1.0f;
    SetAlpha(img, whole);
    if (calm) {
      rt->anchoredPosition = rest_[i];
      img->transform()->SetLocalEulerAngles({0, 0, 0});
      img->transform()->SetLocalScale({1, 1, 1});
      continue;
    }
    // In from the side with a little overshoot, then a blow every 0.3 s: the bell lifts and swells.
    const float in = engine::Clamp01(t / 0.25f);
    const float slide = 1.0f - (1.0f - in) * (1.0f - in);
    const float blow = std::pow(std::sin(engine::kPi * std::fmod(t, 0.3f) / 0.3f), 2.0f);
    rt->anchoredPosition = {rest_[i].x + side * 420.0f * (1.0f - slide), rest_[i].y};
    img->transform()->SetLocalEulerAngles({0, 0, -side * (12.0f + 8.0f * blow)});
    const float swell = 1.0f + 0.1f * blow;
    img->transform()->SetLocalScale({swell, swell, 1});
  }
  // Notes: each leaves a bell at its own moment and drifts up, swaying, for 0.9 s.
  const size_t bells = trumpets.size();
  for (size_t i = 0; i < notes.size(); ++i) {
    engine::Image* n = notes[i];
    engine::RectTransform* rt = n->rectTransform();
    if (!rt || bells == 0 || rest_.size() < bells) continue;
    const engine::Vector2 from = rest_[i % bells];
    const float side = from.x < 0 ? -1.0f : 1.0f;
    const float start = 0.2f + 0.13f * static_cast<float>(i);
    const float age = t - start;
    if (age < 0 || age > 0.9f) {
      SetAlpha(n, 0);
      continue;
    }
    const float f = age / 0.9f;
    SetAlpha(n, Fade(age, 0.12f, 0.35f, 0.9f));
    const engine::Vector2 bell{from.x - side * 150.0f, from.y + 40.0f};
    if (calm) {
      rt->anchoredPosition = {bell.x - side * 40.0f * static_cast<float>(i / bells), bell.y + 60.0f};
      n->transform()->SetLocalEulerAngles({0, 0, 0});
      continue;
    }
    rt->anchoredPosition = {bell.x - side * 120.0f * f + 25.0f * std::sin(f * 9.0f + static_cast<float>(i)),
                            bell.y + 260.0f * f};
    n->transform()->SetLocalEulerAngles({0, 0, 15.0f * std::sin(f * 7.0f + static_cast<float>(i))});
  }
  // Confetti falls in a spread laid out by index (no random draw: the game's random stream holds
  // only what the game itself draws), fluttering as it goes.
  for (size_t i = 0; i < confetti.size(); ++i) {
    engine::Image* c = confetti[i];
    engine::RectTransform* rt = c->rectTransform();
    if (!rt) continue;
    if (calm) {
      SetAlpha(c, 0);
      continue;
    }
    const float u = Scatter(static_cast<float>(i) * 12.9898f);
    const float start = 0.1f + 0.5f * Scatter(static_cast<float>(i) * 78.233f);
    const float age = t - start;
    const float life = duration - start;
    if (age < 0 || life <= 0) {
      SetAlpha(c, 0);
      continue;
    }
    const float f = age / life;
    SetAlpha(c, Fade(age, 0.08f, 0.3f, life));
    rt->anchoredPosition = {(u - 0.5f) * width + 40.0f * std::sin(age * 5.0f + static_cast<float>(i)),
                            60.0f - height * f * (0.8f + 0.4f * u)};
    c->transform()->SetLocalEulerAngles({0, 0, age * (220.0f + 160.0f * u) * (i % 2 ? 1.0f : -1.0f)});
    // A flake turning edge-on narrows (never to nothing: a rectangle of no width is not drawn).
    c->transform()->SetLocalScale({std::max(0.2f, std::fabs(std::cos(age * 9.0f + static_cast<float>(i)))), 1, 1});
  }
}

}  // namespace zumbly
