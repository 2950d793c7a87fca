/*
 * Moves, turns and scales objects over time with coroutines. Tween plays an animator state beside
 * a position path and a list of timed events, and hides its object once both tracks have ended.
 * TweenUI runs a path and a scale pulse independently of each other. CapturedTween forwards its
 * calls to TweenTargets, each of which plays back keyframes captured from its own object. On both
 * kinds of path `tick_` counts time within the current segment, not since the path began.
 */
#include "presentation/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"
#include "presentation/effects.h"

namespace zumbly {

using engine::Vector2;
using engine::Vector3;

// Reads the same coordinates that SetTweenLocalPosition writes, anchored for a RectTransform and
// local otherwise, so a captured position can be put back unchanged.
Vector3 TweenLocalPosition(engine::GameObject* g) {
  if (auto* rt = g->GetComponent<engine::RectTransform>())
    return {rt->anchoredPosition.x, rt->anchoredPosition.y, g->transform()->localPosition().z};
  return g->transform()->localPosition();
}

void SetTweenLocalPosition(engine::GameObject* g, Vector3 p) {
  if (auto* rt = g->GetComponent<engine::RectTransform>()) {
    rt->anchoredPosition = {p.x, p.y};
    // Read after the anchored position is written, so that changing z keeps the x and y just set.
    Vector3 l = g->transform()->localPosition();
    if (l.z != p.z) g->transform()->SetLocalPosition({l.x, l.y, p.z});
    return;
  }
  g->transform()->SetLocalPosition(p);
}

namespace {
Vector2 LerpClamped(const TweenPositionData& s, float tick) {
  // From 0 to 200 in 0.5 s, a tick of 0.1 gives t = 0.2 and a position of 40. A zero duration
  // lands on the end.
  float t = s.duration > 0 ? engine::Clamp01(tick / s.duration) : 1.0f;
  return s.from + (s.to - s.from) * t;
}
}  // namespace

// ------------------------------------------------------------------ Tween

void Tween::PlayState() {
  if (!animator) animator = gameObject()->GetComponentInChildren<Animator>(true);
  if (animator) animator->Play(animName, -1, 0.0f);
}

void Tween::DoTween() {
  // Tells a PreloadRoutine still in its wait that a real run has taken the object over.
  ++runs_;
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  PlayState();
  if (positions.empty()) return;  // the state alone: no track runs and the object stays shown
  // Each track clears its own end flag as it starts; the one that finishes second hides the
  // object.
  StartCoroutine(PositionTrack());
  StartCoroutine(EventTrack());
}

// The callbacks stay stored, so a later DoTween without arguments uses them again.
void Tween::DoTween(std::function<void()> cb, std::function<void()> in, float inTime) {
  callback = std::move(cb);
  interrupt = std::move(in);
  interruptTime = inTime;
  DoTween();
}

void Tween::Preload() {
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  StartCoroutine(PreloadRoutine());
}

void Tween::Test() {
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  PlayState();
}

engine::Routine Tween::PositionTrack() {
  onPosition_ = false;
  interruptFlag_ = false;
  const size_t count = positions.size();
  for (size_t i = 0; i < count; ++i) {
    for (;;) {
      tick_ += engine::Time::unscaledDeltaTime();
      // Fires once per run, but against the segment's own clock: with segments of 0.3 s and 1 s
      // and an interrupt time of 0.5, it comes half a second into the second segment.
      if (!interruptFlag_ && tick_ > interruptTime) {
        interruptFlag_ = true;
        if (interrupt) interrupt();
      }
      // The list may have been edited by a callback; a missing segment ends the path.
      if (i >= positions.size()) break;
      // Looked up anew each frame and after the interrupt call, so no reference is held while
      // other code may change the list.
      const TweenPositionData& seg = positions[i];
      if (tick_ >= seg.duration) {
        // Time beyond the segment's end is dropped, and the two frames waited here count towards
        // no segment.
        tick_ = 0;
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
        break;
      }
      const Vector2 at = LerpClamped(seg, tick_);
      SetTweenLocalPosition(gameObject(), {at.x, at.y, 0});
      co_await engine::NextFrame{};
    }
  }
  onPosition_ = true;
  // Called before OnInteranlEnd, so this track cannot hide the object until the callback has
  // returned.
  if (callback) callback();
  OnInteranlEnd(onPosition_, onEvent_);
}

engine::Routine Tween::EventTrack() {
  onEvent_ = false;
  float timer = 0;
  // Sized when the run starts: each event fires at most once, and events appended later are not
  // reached in this run.
  std::vector<bool> fired(events.size(), false);
  for (;;) {
    timer += engine::Time::unscaledDeltaTime();
    for (size_t i = 0; i < events.size() && i < fired.size(); ++i) {
      if (fired[i] || events[i].time > timer) continue;
      fired[i] = true;
      events[i].tweenEvent.Invoke();
    }
    co_await engine::NextFrame{};
    // Tested after the yield, so even a zero `eventDuration` takes a frame. It also bounds the
    // events: one timed later is reached only if a long frame passes both times at once.
    if (eventDuration <= timer) {
      onEvent_ = true;
      OnInteranlEnd(onPosition_, onEvent_);
      co_return;
    }
  }
}

void Tween::OnInteranlEnd(bool position, bool event) {
  if (position && event) gameObject()->SetActive(false);
}

engine::Routine Tween::PreloadRoutine() {
  // Remembered before the offset is applied, since this is the place to return to after the
  // warm-up.
  const Vector3 remembered = TweenLocalPosition(gameObject());
  const int runsBefore = runs_;
  SetTweenLocalPosition(gameObject(), {preloadPositionOffset.x, preloadPositionOffset.y, 0});
  PlayState();
  co_await engine::Seconds{1.0f};
  // A real run begun meanwhile (a big merge in the board's first second, a resumed board's
  // pieces meeting at once) owns the object now: putting it back and hiding it would cut the
  // celebration off.
  if (runs_ != runsBefore) co_return;
  SetTweenLocalPosition(gameObject(), remembered);
  gameObject()->SetActive(false);
}

// ------------------------------------------------------------------ TweenTarget

float FixRotate(float from, float to) {
  // Picks the equivalent of `to` nearest to `from`, so a turn takes the short way: from 350 to 10
  // the candidates are 10, 370 and -350, and 370 wins at a distance of 20. On a tie the earlier
  // candidate stays.
  const float candidates[3] = {to, to + 360.0f, to - 360.0f};
  float best = candidates[0];
  float bestDistance = std::fabs(from - candidates[0]);
  for (int i = 1; i < 3; ++i) {
    float d = std::fabs(from - candidates[i]);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidates[i];
    }
  }
  return best;
}

void TweenTarget::Awake() {
  if (!rectTransform) rectTransform = GetComponent<engine::RectTransform>();
}

void TweenTarget::SetOrigin() {
  originPosition = TweenLocalPosition(gameObject());
  originRotation = transform()->localEulerAngles();
  originScale = transform()->localScale();
}

void TweenTarget::Initialize() {
  if (keyframes.empty()) return;
  const TweenKeyframe& k = keyframes.front();
  SetTweenLocalPosition(gameObject(), k.Position);
  transform()->SetLocalEulerAngles(k.Rotation);
  transform()->SetLocalScale(k.Scale);
}

void TweenTarget::Capture(float time, bool lerp) {
  keyframes.push_back({this, time, lerp, TweenLocalPosition(gameObject()), transform()->localEulerAngles(),
                       transform()->localScale()});
  // Keyframes() pairs neighbours, so the list must be in time order; the stable sort keeps
  // captures of equal time in the order they were taken.
  std::stable_sort(keyframes.begin(), keyframes.end(),
                   [](const TweenKeyframe& a, const TweenKeyframe& b) { return a.Time < b.Time; });
}

void TweenTarget::DoTween(float d) {
  duration = d;
  StartCoroutine(Keyframes());
}

void TweenTarget::Apply(const TweenKeyframe& a, const TweenKeyframe& b, float t) {
  SetTweenLocalPosition(gameObject(), Vector3::Lerp(a.Position, b.Position, t));
  // Each axis blends towards the end FixRotate chose: halfway from 350 to 10 is 360, not 180.
  Vector3 r{a.Rotation.x + t * (FixRotate(a.Rotation.x, b.Rotation.x) - a.Rotation.x),
            a.Rotation.y + t * (FixRotate(a.Rotation.y, b.Rotation.y) - a.Rotation.y),
            a.Rotation.z + t * (FixRotate(a.Rotation.z, b.Rotation.z) - a.Rotation.z)};
  transform()->SetLocalEulerAngles(r);
  transform()->SetLocalScale(Vector3::Lerp(a.Scale, b.Scale, t));
}

// Timed by the fixed step per displayed frame, so the run takes the same number of frames on
// every machine. Start and span come from the first pair and serve every later pair.
engine::Routine TweenTarget::Keyframes() {
  if (keyframes.size() < 2) co_return;
  // The run works on its own copy: capturing during a run does not shift it.
  const std::vector<TweenKeyframe> queue = keyframes;
  const float step = engine::Time::fixedUnscaledDeltaTime();
  size_t current = 0, next = 1;
  const float start = queue[0].GetStartTime(duration);
  const float span = queue[0].GetDuration(queue[1], duration);
  float outer = 0;
  for (;;) {
    for (;;) {
      // Grows by one step per waiting frame and one per pair, but not during a pair's own frames,
      // so `duration` does not cap the total running time.
      outer += step;
      if (outer > duration || current >= queue.size() || next >= queue.size()) co_return;
      if (outer < start) {
        co_await engine::NextFrame{};
        continue;
      }
      break;
    }
    float inner = 0;
    for (;;) {
      inner += step;
      if (inner <= span) {
        // With Lerp off, the pair uses up its frames without moving the object.
        if (queue[current].Lerp) {
          float t = span > 0 ? engine::Clamp01(inner / span) : 1.0f;
          Apply(queue[current], queue[next], t);
        }
        co_await engine::NextFrame{};
        continue;
      }
      current = next;
      next = next + 1;  // past the end: none
      co_await engine::NextFrame{};
      break;
    }
  }
}

// ------------------------------------------------------------------ CapturedTween

void CapturedTween::FindTargets() {
  // The other methods follow these pointers unchecked, so the targets must be found again after
  // one is destroyed.
  targets.clear();
  gameObject()->GetComponentsInChildren<TweenTarget>(targets, false);
}

void CapturedTween::SetOrigin() {
  for (TweenTarget* t : targets) t->SetOrigin();
}

void CapturedTween::Initialize() {
  for (TweenTarget* t : targets) t->Initialize();
}

void CapturedTween::Capture() {
  for (TweenTarget* t : targets) t->Capture(captureTime, lerp);
}

void CapturedTween::DoTween() {
  for (TweenTarget* t : targets) t->DoTween(duration);
}

// ------------------------------------------------------------------ TweenUI

void TweenUI::Awake() {
  if (!rectTransform) rectTransform = GetComponent<engine::RectTransform>();
}

void TweenUI::OnDisable() {
  // Stopped routines never reach their own decrements, so both counters are zeroed by hand.
  StopAllCoroutines();
  moving_ = 0;
  scaling_ = 0;
}

void TweenUI::SetPosition(Vector2 p) {
  if (rectTransform) rectTransform->anchoredPosition = p;
  else SetTweenLocalPosition(gameObject(), {p.x, p.y, 0});
}

void TweenUI::TweenPosition() {
  // An empty path starts nothing, so neither the callback nor `onTweenEnd_` is raised.
  if (positions.empty()) return;
  StartCoroutine(Path());
}

void TweenUI::TweenPosition(std::function<void()> cb, std::function<void()> in, float inTime) {
  callback = std::move(cb);
  interrupt = std::move(in);
  interruptTime = inTime;
  TweenPosition();
}

void TweenUI::TweenScale() { StartCoroutine(Scale()); }

engine::Routine TweenUI::Path() {
  ++moving_;
  const size_t count = positions.size();
  for (size_t i = 0; i < count && i < positions.size(); ++i) {
    // Jumps to the segment's start before any time is counted, so a gap between one segment's end
    // and the next one's start is not interpolated.
    SetPosition(positions[i].from);
    for (;;) {
      tick_ += engine::Time::unscaledDeltaTime();
      if (!interruptFlag_ && tick_ > interruptTime) {
        interruptFlag_ = true;
        if (interrupt) interrupt();
      }
      if (i >= positions.size()) break;
      const TweenPositionData& seg = positions[i];
      if (tick_ >= seg.duration) {
        tick_ = 0;
        // The last interpolated point falls short of the end, so the exact one is written before
        // the two-frame pause.
        SetPosition(seg.to);
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
        break;
      }
      SetPosition(LerpClamped(seg, tick_));
      co_await engine::NextFrame{};
    }
  }
  // Lowered before the callback, which therefore finds this run already counted out and may start
  // another.
  --moving_;
  if (callback) callback();
  onTweenEnd_.Invoke();
}

// Scaled game time: the pulse freezes while the board is paused.
engine::Routine TweenUI::Scale() {
  ++scaling_;
  scaleTick_ = 0;
  for (;;) {
    scaleTick_ += engine::Time::deltaTime();
    if (scaleTick_ > scaleDuration) {
      scaleTick_ = 0;
      // The pulse ends at exactly 1 on each axis, whatever values the curves finish on.
      transform()->SetLocalScale({1, 1, 1});
      break;
    }
    float t = scaleDuration > 0 ? scaleTick_ / scaleDuration : 1.0f;
    transform()->SetLocalScale({scaleX.Evaluate(t), scaleY.Evaluate(t), scaleZ.Evaluate(t)});
    co_await engine::NextFrame{};
  }
  --scaling_;
}

}  // namespace zumbly
