#include "engine/input.h"

namespace engine {

namespace {
struct InputState {
  Vector2 rawPos;
  bool rawDown = false;
  bool wasDown = false;
  Vector2 lastPos;
  bool hasTouch = false;
  Touch touch;
};
InputState g_input;
}  // namespace

int Input::touchCount() { return g_input.hasTouch ? 1 : 0; }
Touch Input::GetTouch(int) { return g_input.touch; }
Vector2 Input::pointerPosition() { return g_input.rawPos; }

void Input::SetPointer(Vector2 screenPos, bool down) {
  g_input.rawPos = screenPos;
  g_input.rawDown = down;
}

void Input::Update() {
  InputState& s = g_input;
  if (s.rawDown && !s.wasDown) {
    s.touch = {0, s.rawPos, TouchPhase::Began};
    s.hasTouch = true;
  } else if (s.rawDown) {
    s.touch.phase = (s.rawPos == s.lastPos) ? TouchPhase::Stationary : TouchPhase::Moved;
    s.touch.position = s.rawPos;
    s.hasTouch = true;
  } else if (s.wasDown) {
    s.touch.phase = TouchPhase::Ended;
    s.touch.position = s.rawPos;
    s.hasTouch = true;
  } else {
    s.hasTouch = false;
  }
  s.wasDown = s.rawDown;
  s.lastPos = s.rawPos;
}

void Input::Reset() { g_input = InputState{}; }

}  // namespace engine
