// Small self-running presentation pieces: a timed self-hiding particle effect, the random shaker
// behind the camera shake, a floating bob for interface items, and three thin starters.
//
// The engine has no particle system, animation player or trail renderer, so the few parts of
// them the game uses live here as plain components: the particle system moves a handful of child
// sprites (so a burst is actually seen); the animation player and the trail only hold the values
// the game sets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace zumbly {

class Timeline;

// A burst of sprites flying out from the object's centre, fading over their lifetime. Plays
// when enabled. Directions are spread evenly (turned a little on every play) rather than drawn
// from the game's random source, so a seeded game plays the same with or without effects.
class ParticleSystem : public engine::Component {
 public:
  const engine::Sprite* sprite = nullptr;  // none: no particles are made
  int count = 4;
  float speed = 2.0f;        // units per second, in the object's local space
  float lifetime = 0.5f;     // seconds (scaled)
  float gravity = -3.0f;     // units per second squared along y
  float size = 0.3f;         // local scale of each particle
  engine::Color color = engine::Color::White();
  int sortingOrder = 21;
  bool playOnEnable = true;

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void Play();
  bool isPlaying() const { return playing_; }
  const std::vector<engine::SpriteRenderer*>& particles() const { return particles_; }

 private:
  void Place(float age);

  std::vector<engine::SpriteRenderer*> particles_;
  std::vector<engine::Vector2> velocity_;
  float age_ = 0;
  int plays_ = 0;
  bool playing_ = false;
};

// Shows its particles for `duration` seconds, then hides its object.
class ParticleEffect : public engine::Component {
 public:
  ParticleSystem* particle = nullptr;  // on the object or its children; found when enabled
  float duration = 1.0f;

  void OnEnable() override;
  void Update() override;
  float tick() const { return tick_; }

 private:
  float tick_ = 0;
};

// Jitters its object around where it stood when enabled.
class ObjectShaker : public engine::Component {
 public:
  float duration = 0.3f;
  float period = 0.03f;
  engine::Vector2 min{-0.1f, -0.1f};
  engine::Vector2 max{0.1f, 0.1f};

  void OnEnable() override;
  void Shake();

  bool IsShakeOn() const { return isShakeOn_; }
  engine::Vector3 originPos() const { return originPos_; }
  float tick() const { return tick_; }
  float tick2() const { return tick2_; }

 private:
  engine::Routine Shaking();

  engine::Vector3 originPos_{};
  bool isShakeOn_ = false;
  float tick_ = 0, tick2_ = 0;
};

// Bobs an interface item between where it starts and `next` away from it, one leg per
// `onWayTime`, counted in physics steps.
class FloatingUI : public engine::Component {
 public:
  engine::RectTransform* rectTransform = nullptr;  // found on the object when first active
  engine::Vector3 next{0, 20, 0};
  float onWayTime = 1.0f;

  void Start() override;
  void FixedUpdate() override;

  engine::Vector3 p1() const { return p1_; }
  engine::Vector3 p2() const { return p2_; }
  bool toOrigin() const { return toOrigin_; }

 private:
  engine::Vector3 Position() const;
  void SetPosition(engine::Vector3 p);

  engine::Vector3 p1_{}, p2_{};
  bool toOrigin_ = false;
  float tick_ = 0;
};

// The animation player: its integer parameters, and the state last played. The game's animated
// content (a celebration's wobble, for one) reads the state and when it began.
class Animator : public engine::Component {
 public:
  void SetInteger(const std::string& name, int value) { ints_[name] = value; }
  int GetInteger(const std::string& name) const;
  // Plays `state` from `normalizedTime` (0: its start); layer -1 is every layer.
  void Play(const std::string& state, int layer = -1, float normalizedTime = 0.0f);
  const std::string& state() const { return state_; }
  int plays() const { return plays_; }
  // Unscaled seconds since the state began.
  float stateTime() const;

 private:
  std::map<std::string, int> ints_;
  std::string state_;
  int plays_ = 0;
  double startedAt_ = 0;
};

// Picks an animation by number: sets "Anim" on the first animation player among the children.
class AnimationController : public engine::Component {
 public:
  Animator* animator = nullptr;  // found when enabled if unset
  int anim = 0;
  void OnEnable() override;
};

// Plays the object's sequence.
class TimelineController : public engine::Component {
 public:
  Timeline* director = nullptr;  // taken from this object when first needed
  void Play();
};

// A trail's settings; nothing draws trails yet.
class TrailRenderer : public engine::Component {
 public:
  float time = 5.0f;  // how long a trail point lives, in seconds
};

// Keeps the trail growing with the run: its lifetime is the unscaled time since start.
class TrailController : public engine::Component {
 public:
  TrailRenderer* trailRenderer = nullptr;  // taken from this object when first needed
  void Update() override;
};

}  // namespace zumbly
