// A fanfare over the board: trumpets swing in from both sides and blow, notes float up out of
// their bells and confetti rains down; after `duration` seconds the object hides itself.
// Activating it again starts it afresh (a timed show). With reduced motion the trumpets only fade in and out
// where they stand, the notes fade in place and no confetti falls.
//
// Everything it moves is made by whoever builds it (children of its object); it only places
// them, so a frame allocates nothing. Game time: a paused board holds the fanfare still.
#pragma once

#include <vector>

#include "data/variable.h"
#include "engine/math.h"
#include "engine/ui.h"
#include "presentation/timed_show.h"

namespace zumbly {

class Fanfare : public TimedShow {
 public:
  Fanfare() : TimedShow(1.6f) {}
  // Each trumpet's rest place is where it stands when the fanfare is made; a trumpet left of the
  // centre (x < 0) comes in from the left with its bell to the right, the others from the right
  // with their bells to the left (their pictures are drawn facing that way).
  std::vector<engine::Image*> trumpets;
  std::vector<engine::Image*> notes;     // shared out among the trumpets in turn
  std::vector<engine::Image*> confetti;  // fall across the fanfare's width
  float width = 900;                     // canvas units the confetti spreads over
  float height = 700;                    // how far it falls
  const VariableBool* reducedMotion = nullptr;

  void Awake() override;
  void Pose(float t) override;

 private:
  std::vector<engine::Vector2> rest_;
};

}  // namespace zumbly
