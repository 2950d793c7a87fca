// Screen fitting for dialogs: a panel laid out for the reference width shrinks, never grows,
// to stay inside a narrower canvas (a window taller than 9:16).
#pragma once

#include "engine/object.h"

namespace zumbly {

class FitToCanvas : public engine::Component {
 public:
  float width = 1000;  // canvas units the panel needs, its margins included
  float height = 1800;
  void OnEnable() override { Fit(); }
  void LateUpdate() override { Fit(); }
  void Fit();
};

}  // namespace zumbly
