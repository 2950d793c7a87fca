// The warning line: a trigger area from a little under the deadline upwards. While any piece has
// lingered in it for more than a second, the warning sprite blinks between clear and half opaque.
#pragma once

#include "engine/flat_map.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "game/fruit.h"

namespace zumbly {

class WarningLine : public engine::Component {
 public:
  // ---- scene set-up
  engine::SpriteRenderer* deadline = nullptr;  // the warning sprite
  float duration = 1.0f;       // half-period of the blink
  float fruitDuration = 1.0f;  // time a piece spends inside before the blinking starts

  void FixedUpdate() override;
  void OnTriggerEnter2D(engine::Collider2D* other) override;
  void OnTriggerExit2D(engine::Collider2D* other) override;

  bool FadeInOutFlag() const { return fadeInOutFlag_; }
  bool FadeInFlag() const { return fadeInFlag_; }
  float Tick() const { return tick_; }
  float FruitTick() const { return fruitTick_; }
  // The pieces inside, by the piece component's instance id.
  const engine::FlatMap<int, Fruit*>& Fruits() const { return fruits_; }

 private:
  void SetAlpha(float alpha);

  bool fadeInOutFlag_ = false;
  bool fadeInFlag_ = false;
  float tick_ = 0;
  float fruitTick_ = 0;
  engine::FlatMap<int, Fruit*> fruits_{128};  // room for a full board, made with the scene
};

}  // namespace zumbly
