// Keeps a rectangle of the interface on the screen's safe area, at most `maxWidth` canvas units
// wide and centred there: whatever is anchored inside it stays on screen and keeps the spacing it
// was laid out with, on a screen of any shape. Put it on a RectTransform straight under a canvas.
#pragma once

#include <functional>

#include "engine/object.h"

namespace zumbly {

class SafeAreaColumn : public engine::Component {
 public:
  float maxWidth = 1080;  // canvas units
  // Screen pixels at the bottom of the safe area that something else holds for now (a banner);
  // the column starts over them. Asked every frame; empty: none.
  std::function<float()> bottomInset;

  void Awake() override { Fit(); }
  void LateUpdate() override { Fit(); }  // a resize or a new safe area shows in the same frame
  void Fit();
};

}  // namespace zumbly
