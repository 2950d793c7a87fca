// The coins of a big merge: each flies out of the merge point in a fan, then homes on the shop
// button; CoinText is the "+N" that floats up beside them and goes back to the pool by itself.
// Both are pooled interface objects (kinds Coin and CoinText). Positions are screen pixels, as
// the merge point and the shop button give them; speeds and distances are canvas units (the
// 1080x1920 reference), so a flight looks the same in every window.
#pragma once

#include <cstdint>

#include "engine/callback.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace zumbly {

class Animator;

class Coin : public engine::Component {
 public:
  float angle = 140.0f;         // degrees of the launch fan, around straight down
  float creationForce = 22.0f;  // launch burst, canvas units a frame
  float additionalForce = 70.0f;  // homing pull gained a second, canvas units a frame
  float limitSpeed = 0, angularDemping = 0, additionalDemping = 0, velocityDemping = 0;  // not read by the flight
  engine::Vector3 velocity{};
  engine::Vector3 target{};  // screen pixels
  float velocityForce = 0;

  static constexpr float kHomingDistance = 500.0f;  // canvas units: nearer, it flies straight
  static constexpr float kHomingSpeed = 1500.0f;    // canvas units a second

  // Raised once when the coin lands; its listeners are dropped right after.
  engine::Event<>& OnCoinArrived() { return onCoinArrived_; }
  void SetTarget(engine::Vector3 t) { target = t; }
  // Starts the flight from where the coin stands. The coin goes back to the pool on arrival.
  void Fly();
  bool flying() const { return flying_; }

  // Back in the pool before it landed (the board was cleared): whoever waited for it stops.
  void OnDisable() override {
    flying_ = false;
    onCoinArrived_.RemoveAllListeners();
  }

 private:
  engine::Routine Flight();
  float Random01();
  engine::Event<> onCoinArrived_;
  bool flying_ = false;
  uint32_t seed_ = 0;
};

// "+N" beside the coins: plays "Run" (it rises and fades), and after 1.5 s goes back to the pool.
// With `unscaled` set (by the time the first frame ends) it counts real time, so it also leaves
// over a paused board.
class CoinText : public engine::Component {
 public:
  engine::Text* text = nullptr;  // found among the children when left empty
  Animator* animator = nullptr;  // this object's when left empty
  bool unscaled = false;
  static constexpr float kLife = 1.5f;

  void OnEnable() override;
  float age() const { return age_; }

 private:
  engine::Routine Run();
  float age_ = 0;
  engine::Vector2 start_{};
};

}  // namespace zumbly
