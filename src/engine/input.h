// Touch input: the first finger (the desktop feeds it from the mouse, the headless game from a
// script). Backends report the raw pointer each frame; the engine derives the phases.
#pragma once

#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;  // screen pixels, origin at the bottom left
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  static int touchCount();
  static Touch GetTouch(int index);
  static Vector2 pointerPosition();

  // Backends: where the pointer is and whether it is down, as of this frame's poll.
  static void SetPointer(Vector2 screenPos, bool down);
  // The engine, once per frame after the backend's poll.
  static void Update();
  static void Reset();
};

}  // namespace engine
