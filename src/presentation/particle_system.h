// A burst of sprites flying out from the object's centre, fading over their lifetime. Plays
// when enabled. Directions are spread evenly (turned a little on every play) rather than drawn
// from the game's random source, so a seeded game plays the same with or without effects.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"

namespace zumbly {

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

  // Makes the particles (once; Awake does it when nobody did), from the fields above: a template
  // calls it so that the particles are part of what it builds.
  void Build();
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
  bool built_ = false;
  bool playing_ = false;
};

}  // namespace zumbly
