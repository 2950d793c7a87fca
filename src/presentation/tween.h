// What the board needs of a keyframe tween: play it. The celebration objects implement it.
#pragma once

#include "engine/object.h"

namespace zumbly {

class Tween : public engine::Component {
 public:
  virtual void DoTween() { ++plays_; }
  int plays() const { return plays_; }

 protected:
  int plays_ = 0;
};

}  // namespace zumbly
