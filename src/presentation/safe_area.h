// Keeps a rectangle of the interface on the screen's safe area, at most `maxWidth` canvas units
// wide and centred there: whatever is anchored inside it stays on screen and keeps the spacing it
// was laid out with, on a screen of any shape. Put it on a RectTransform straight under a canvas.
#pragma once

#include "engine/object.h"

namespace zumbly {

class SafeAreaColumn : public engine::Component {
 public:
  float maxWidth = 1080;  // canvas units

  void Awake() override { Fit(); }
  void LateUpdate() override { Fit(); }  // a resize or a new safe area shows in the same frame
  void Fit();
};

}  // namespace zumbly
