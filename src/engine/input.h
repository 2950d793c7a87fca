// Touch input: the first finger (the desktop feeds it from the mouse, the headless game from a
// script). Backends report what the pointer did; the engine derives one phase a frame from it.
//
// Reports are queued, not sampled: a press and a release that both arrive before one frame (a
// touchpad tap) still give a Began frame and then an Ended frame, so every tap reaches the game,
// in order, however short. A frame takes at most one press or release from the queue; moves in
// between only move the finger.
#pragma once

#include <cstddef>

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

  // Backends: the pointer is at `screenPos` and down or not, as of this report. Call once per
  // event (press, release, move) in the order they happened, or once per poll with the state.
  static void SetPointer(Vector2 screenPos, bool down);
  // Reports not yet turned into a frame's phase (a tap's release waits one frame).
  static size_t pendingReports();
  // The engine, once per frame after the backend's poll.
  static void Update();
  static void Reset();
};

}  // namespace engine
