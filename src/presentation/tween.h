// The game's own keyframe tweens. Four players, each driven by routines that advance once per
// displayed frame:
//
//   Tween        an animation state plus a path of straight segments and timed events; hides
//                its object when both are done (the celebration characters).
//   TweenTarget  an interface element moving, turning and scaling through captured keyframes on
//                a normalised time line; CapturedTween drives every target below it as a group.
//   TweenUI      an interface element following a path, or pulsing its scale by three curves
//                (the game-over popup's slide-in, the shop button's pulse).
//
// "Local position" of an interface element is its anchored position (z stays the transform's);
// of any other object, its transform's local position.
//
// Lifetimes: a player's routines live as long as its object stays active (a TweenUI's also stop
// when the component is disabled). The callbacks it is given are copied and kept until replaced;
// they may start or stop any player, this one included.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/callback.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "presentation/sprite_animation.h"

namespace zumbly {

class Animator;

// A curve over normalised time [0, 1], linear between keys; no keys evaluates to 1.
using Curve = AlphaCurve;

struct TweenPositionData {
  float duration = 0;  // seconds
  engine::Vector2 from{};
  engine::Vector2 to{};
};

struct TweenEventData {
  float time = 0;  // seconds from the start of the run
  engine::Event<> tweenEvent;
};

// Where players read and write a "local position" (see the top of this file).
engine::Vector3 TweenLocalPosition(engine::GameObject* g);
void SetTweenLocalPosition(engine::GameObject* g, engine::Vector3 p);

class Tween : public engine::Component {
 public:
  Animator* animator = nullptr;  // the first animation player among the children when left empty
  std::string animName;
  int anim = 0;  // not read
  std::vector<TweenPositionData> positions;
  float eventDuration = 0;
  std::vector<TweenEventData> events;
  engine::Vector2 preloadPositionOffset{};
  float interruptTime = 0;
  std::function<void()> interrupt;
  std::function<void()> callback;

  // Activates the object, plays the state and, with at least one segment, starts both tracks.
  // The callbacks and interrupt time stay as a previous call set them.
  virtual void DoTween();
  void DoTween(std::function<void()> callback, std::function<void()> interrupt, float interruptTime);
  // Activates the object off to one side, plays the state for a second of game time, then puts
  // the object back and hides it: everything the first real run needs is made by then.
  void Preload();
  // Activates the object and plays the state only.
  void Test();

  float tick() const { return tick_; }
  bool interruptFlag() const { return interruptFlag_; }
  bool onPosition() const { return onPosition_; }
  bool onEvent() const { return onEvent_; }
  int runs() const { return runs_; }  // DoTween calls so far

 protected:
  void PlayState();

 private:
  engine::Routine PositionTrack();
  engine::Routine EventTrack();
  engine::Routine PreloadRoutine();
  void OnInteranlEnd(bool position, bool event);

  float tick_ = 0;
  bool interruptFlag_ = false;
  bool onPosition_ = false;
  bool onEvent_ = false;
  int runs_ = 0;
};

class TweenTarget;

struct TweenKeyframe {
  TweenTarget* Target = nullptr;
  float Time = 0;     // fraction of the run (0..1)
  bool Lerp = true;   // false: hold still until the next keyframe
  engine::Vector3 Position{};
  engine::Vector3 Rotation{};  // Euler degrees
  engine::Vector3 Scale{1, 1, 1};

  float GetStartTime(float duration) const { return Time * duration; }
  float GetDuration(const TweenKeyframe& next, float duration) const { return next.Time * duration - Time * duration; }
};

// The shorter way round from `from` to `to` in degrees: `to`, `to` + 360 or `to` - 360,
// whichever lies nearest `from` (ties in that order).
float FixRotate(float from, float to);

class TweenTarget : public engine::Component {
 public:
  engine::RectTransform* rectTransform = nullptr;  // this object's when left empty
  float duration = 0;
  std::vector<TweenKeyframe> keyframes;  // sorted by Time
  engine::Vector3 originPosition{}, originRotation{}, originScale{1, 1, 1};

  void Awake() override;
  void SetOrigin();
  void Initialize();
  void Capture(float time, bool lerp);
  void DoTween(float duration);

 private:
  engine::Routine Keyframes();
  void Apply(const TweenKeyframe& a, const TweenKeyframe& b, float t);
};

class CapturedTween : public engine::Component {
 public:
  std::vector<TweenTarget*> targets;
  float duration = 1.0f;
  float captureTime = 0;
  bool lerp = true;

  void FindTargets();
  void SetOrigin();
  void Initialize();
  void Capture();
  void DoTween();
};

class TweenUI : public engine::Component {
 public:
  engine::RectTransform* rectTransform = nullptr;  // this object's when left empty
  std::vector<TweenPositionData> positions;
  float scaleDuration = 0.3f;
  Curve scaleX, scaleY, scaleZ;
  float interruptTime = 0;
  std::function<void()> interrupt;
  std::function<void()> callback;

  void Awake() override;
  void OnDisable() override;
  engine::Event<>& OnTweenEnd() { return onTweenEnd_; }

  void TweenPosition();
  void TweenPosition(std::function<void()> callback, std::function<void()> interrupt, float interruptTime);
  void TweenScale();

  float tick() const { return tick_; }
  float scaleTick() const { return scaleTick_; }
  bool interruptFlag() const { return interruptFlag_; }
  bool moving() const { return moving_ > 0; }
  bool scaling() const { return scaling_ > 0; }

 private:
  engine::Routine Path();
  engine::Routine Scale();
  void SetPosition(engine::Vector2 p);

  engine::Event<> onTweenEnd_;
  float tick_ = 0;
  float scaleTick_ = 0;
  bool interruptFlag_ = false;
  int moving_ = 0, scaling_ = 0;  // routines under way (a second start runs beside the first)
};

}  // namespace zumbly
