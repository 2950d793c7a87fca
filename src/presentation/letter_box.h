// The letter box of the last chance: two black bars that close in from the top and the bottom
// of the screen while the player picks a piece, and open again after. Unscaled time: the board
// is paused while they move.
#pragma once

#include <functional>

#include "engine/object.h"
#include "engine/ui.h"

namespace zumbly {

class LetterBox : public engine::Component {
 public:
  engine::RectTransform* top = nullptr;     // anchored to the top edge, pivot at its top
  engine::RectTransform* bottom = nullptr;  // anchored to the bottom edge, pivot at its bottom
  float barHeight = 260;                    // canvas units, when fully in

  // Brings the bars in (or out) over `seconds`; `done` (may be empty) runs once they are there.
  // A new call replaces a move under way (its `done` is dropped).
  void In(float seconds, std::function<void()> done);
  void Out(float seconds, std::function<void()> done);
  bool IsIn() const { return amount_ >= 1.0f; }
  float Amount() const { return amount_; }

 private:
  engine::Routine Move(float to, float seconds, std::function<void()> done);
  void Apply();
  float amount_ = 0;  // 0 out, 1 in
  engine::RoutineId moving_;
};

}  // namespace zumbly
