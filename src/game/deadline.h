// The deadline: a trigger area at the top of the box that times every piece standing wholly above
// the deadline height. After a second the piece turns red and looks alarmed; after three the game
// is lost.
#pragma once

#include <functional>

#include "engine/flat_map.h"
#include "engine/physics.h"
#include "game/fruit.h"

namespace zumbly {

// How long one piece has stood above the line.
struct Timer {
  explicit Timer(::zumbly::Fruit* fruit) : Fruit(fruit) {}
  float Tick = 0;  // seconds above the line
  ::zumbly::Fruit* Fruit;
};

class Deadline : public engine::Component {
 public:
  static constexpr float DELAY_LOSE = 3.0f;  // seconds above the line that lose the game

  // ---- scene set-up
  engine::BoxCollider2D* boxCollider = nullptr;  // the trigger area (taken from this object when unset)
  engine::GameObject* deadlinePosition = nullptr;  // its local y is the deadline height
  // Who hears that the game is lost; empty means the game controller (GameManager::LoseGame).
  std::function<void()> onLose;

  void Awake() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(engine::Collider2D* other) override { Track(other); }
  void OnTriggerStay2D(engine::Collider2D* other) override { Track(other); }
  void OnTriggerExit2D(engine::Collider2D* other) override;

  // Drops every timer at the end of the next physics step (the board is reset or restored).
  void Clear() { clearFlag_ = true; }
  float DeadlineY() const;

  // Timers by the piece's scene-object instance id.
  const engine::FlatMap<int, Timer>& Durations() const { return durations_; }
  bool ClearFlag() const { return clearFlag_; }

 private:
  void Track(engine::Collider2D* other);
  void LoseGame();

  // Room for a board full of pieces, made with the scene: tracking one more makes no allocation.
  engine::FlatMap<int, Timer> durations_{128};
  bool clearFlag_ = false;
};

}  // namespace zumbly
