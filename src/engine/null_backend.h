// The windowless twin of the SDL backend: no pixels, only the state a frame would have shown.
// The headless game, the bot and the tests drive input through it and read what it kept.
#pragma once

#include <cstdint>

#include "engine/callback.h"
#include "engine/engine.h"
#include "engine/math.h"

namespace engine {

class NullBackend : public FrameBackend {
 public:
  // Attaches itself to `engine` and takes over the screen size it has.
  explicit NullBackend(Engine& engine);
  ~NullBackend() override;
  NullBackend(const NullBackend&) = delete;
  NullBackend& operator=(const NullBackend&) = delete;

  void PollInput() override;
  void Render() override { ++framesDrawn_; }

  // Where the finger is and whether it is down (screen pixels, origin bottom left), from now on.
  void SetPointer(Vector2 screenPos, bool down);
  // As a window resize would: the screen takes the size and screenSizeChanged is raised.
  void Resize(int width, int height);
  Event<int, int>& screenSizeChanged() { return screenSizeChanged_; }

  int64_t framesDrawn() const { return framesDrawn_; }
  int64_t inputsPolled() const { return inputsPolled_; }

 private:
  Engine& engine_;
  Event<int, int> screenSizeChanged_;
  Vector2 pointer_{};
  bool down_ = false;
  int64_t framesDrawn_ = 0;
  int64_t inputsPolled_ = 0;
};

}  // namespace engine
