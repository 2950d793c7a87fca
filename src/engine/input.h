// Touch input: the first finger (the desktop feeds it from the mouse, the headless game from a
// script). Backends report what the pointer did; the engine derives one phase a frame from it.
//
// Reports are queued, not sampled: a press and a release that both arrive before one frame (a
// touchpad tap) still give a Began frame and then an Ended frame, so every tap reaches the game,
// in order, however short. A frame takes at most one press or release from the queue; moves in
// between only move the finger.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;  // screen pixels, origin at the bottom left
  TouchPhase phase = TouchPhase::Began;
};

// Text typed while a text field edits: characters as the keyboard or the input method commits
// them, and the editing keys. Backends send them only while text input is on.
enum class TextEdit {
  Insert,     // `text` (UTF-8) goes in at the caret
  Backspace,  // the character before the caret goes
  Delete,     // the character after the caret goes
  Left, Right, Home, End,
  Submit,     // Enter
  Cancel,     // Escape
};

struct TextInputEvent {
  TextEdit edit = TextEdit::Insert;
  std::string text;  // for Insert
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

  // Text input, on while a field edits. Starting tells the backend (a desktop window then turns
  // key presses into text and shows its input method's window near `screenRect`, screen pixels);
  // stopping drops what was not yet taken. While it is on, a backend sends keys to the text and
  // not to the game's key handlers, so Escape cancels the edit and pauses nothing.
  static void StartTextInput(Rect screenRect);
  static void StopTextInput();
  static bool textInputActive();
  // Backends: one event, in the order typed. Dropped while text input is off.
  static void AddTextEvent(TextInputEvent e);
  // Backends: what the input method is composing and has not committed yet ("" when nothing).
  static void SetComposition(std::string utf8);
  // This frame's text events (those that arrived before its poll), oldest first, and the
  // composition as of this frame.
  static const std::vector<TextInputEvent>& textEvents();
  static const std::string& composition();
  // The backend's side of starting and stopping (SDL_StartTextInput and its input-method
  // window); empty: nothing to tell. Set once by the backend; kept until replaced.
  static void SetTextInputHandler(std::function<void(bool on, Rect screenRect)> handler);
};

}  // namespace engine
