// Fireworks over the board: shells rise from below, burst into rings of sparks that fly out,
// droop and fade; after `duration` seconds the object hides itself. Activating it again starts
// it afresh (a timed show). With reduced motion nothing flies: each shell is a soft glow that swells and fades
// where it would have burst, ringed by sparks that stay put.
//
// The pictures are made once, when the object is first activated; a frame only places them.
// Game time: a paused board holds the sky still.
#pragma once

#include <vector>

#include "data/variable.h"
#include "engine/math.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "presentation/timed_show.h"

namespace zumbly {

class Fireworks : public TimedShow {
 public:
  Fireworks() : TimedShow(2.4f) {}
  struct Shell {
    engine::Vector2 burst{};  // where it bursts, in the object's canvas units
    float start = 0;          // seconds after the show begins that it leaves the ground
    engine::Color color = engine::Color::White();
  };
  std::vector<Shell> shells;
  int sparks = 16;           // per shell
  float rise = 0.35f;        // seconds a shell climbs
  float rocketClimb = 520;   // canvas units under the burst that it starts from
  float sparkSpeed = 420;    // canvas units per second at the burst
  float sparkLife = 1.0f;    // seconds a spark lasts
  float gravity = -360;      // canvas units per second squared
  float sparkSize = 44, glowSize = 260;
  const engine::Sprite* spark = nullptr;  // a white sparkle, tinted by the shell's colour
  const engine::Sprite* glow = nullptr;   // a soft round dot
  const VariableBool* reducedMotion = nullptr;

  void Awake() override;
  void Pose(float t) override;
  // One spark of one shell (or the shell's rocket/glow: index -1), for tests.
  engine::Image* SparkOf(size_t shell, int index) const;

 private:
  std::vector<engine::Image*> rockets_, glows_, sparks_;  // made in Awake, children of the object
  int made_ = 0;                                          // sparks made per shell
};

}  // namespace zumbly
