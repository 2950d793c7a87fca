// Plays the object's sequence.
#pragma once

#include "engine/object.h"

namespace zumbly {

class Timeline;

class TimelineController : public engine::Component {
 public:
  Timeline* director = nullptr;  // taken from this object when first needed
  void Play();
};

}  // namespace zumbly
