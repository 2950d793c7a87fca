// A trail's settings; nothing draws trails yet.
#pragma once

#include "engine/object.h"

namespace zumbly {

class TrailRenderer : public engine::Component {
 public:
  float time = 5.0f;  // how long a trail point lives, in seconds
};

}  // namespace zumbly
