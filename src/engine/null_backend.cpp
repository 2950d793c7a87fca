/*
 * Stores a pointer state set by its caller and reports it to the input once per poll, attaching
 * itself to the engine on construction.
 */
#include "engine/null_backend.h"

#include "engine/input.h"
#include "engine/render.h"

namespace engine {

NullBackend::NullBackend(Engine& engine) : engine_(engine) { engine_.SetBackend(this); }

NullBackend::~NullBackend() {
  // Another backend may have taken its place since; that one must stay attached.
  if (engine_.backend() == this) engine_.SetBackend(nullptr);
}

void NullBackend::PollInput() {
  ++inputsPolled_;
  Input::SetPointer(pointer_, down_);
}

void NullBackend::SetPointer(Vector2 screenPos, bool down) {
  pointer_ = screenPos;
  down_ = down;
}

void NullBackend::Resize(int width, int height) {
  if (width == Screen::width() && height == Screen::height()) return;
  Screen::SetSize(width, height);
  screenSizeChanged_.Invoke(width, height);
}

}  // namespace engine
