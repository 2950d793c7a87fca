// Keeps the trail growing with the run: its lifetime is the unscaled time since start.
#pragma once

#include "engine/object.h"
#include "presentation/trail_renderer.h"

namespace zumbly {

class TrailController : public engine::Component {
 public:
  TrailRenderer* trailRenderer = nullptr;  // taken from this object when first needed
  void Update() override;
};

}  // namespace zumbly
