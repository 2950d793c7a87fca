// The aim line under the held piece: a dotted sprite stretched from the piece down to a target.
#pragma once

#include "engine/render.h"

namespace zumbly {

class DottedLine : public engine::Component {
 public:
  engine::SpriteRenderer* spriteRenderer = nullptr;  // the dotted sprite in the children
  engine::Vector3 LocalTarget() const { return localTarget_; }
  void SetLocalTarget(engine::Vector3 t);

 private:
  engine::Vector3 localTarget_{};
};

}  // namespace zumbly
