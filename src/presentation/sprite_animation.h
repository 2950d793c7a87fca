// Frame-by-frame sprite animation: on an interface image (UISpriteAnimation) and on a pooled
// world effect (SpriteEffect). Both count time in fixed steps, so an effect lasts the same number
// of physics steps whatever the frame rate.
#pragma once

#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace zumbly {

// Alpha over normalised time [0, 1], linear between keys; no keys means fully opaque.
struct AlphaCurve {
  std::vector<std::pair<float, float>> keys;  // (time, alpha), in time order

  float Evaluate(float t) const;
  static AlphaCurve Constant(float alpha) { return {{{0.0f, alpha}}}; }
  static AlphaCurve Linear(float from, float to) { return {{{0.0f, from}, {1.0f, to}}}; }
};

class UISpriteAnimation : public engine::Component {
 public:
  engine::Image* target = nullptr;  // taken from this object when enabled
  std::vector<const engine::Sprite*> sprites;
  bool loop = false;
  float duration = 1.0f;
  AlphaCurve alphaCurve;

  void OnEnable() override;

  float tick() const { return tick_; }
  int currentFrame() const { return currentFrame_; }
  bool running() const { return running_; }

 private:
  engine::Routine Animate();
  void Show(int frame);

  float tick_ = 0;
  float timePerFrame_ = 0;
  float tickPerFrame_ = 0;
  int currentFrame_ = 0;
  float reverse_ = 1;
  bool running_ = false;
};

// A pooled world effect that plays its frames once and then goes back to the pool.
class SpriteEffect : public engine::Component {
 public:
  engine::SpriteRenderer* spriteRenderer = nullptr;  // taken from this object when enabled
  std::vector<const engine::Sprite*> sprites;
  float duration = 0.5f;
  AlphaCurve alphaCurve;

  void OnEnable() override;
  // Once per physics step. A per-step hook rather than a routine: merges take several of these
  // from the pool at a time, and a routine would allocate its frame on every reuse.
  void FixedUpdate() override;

  float tick() const { return tick_; }
  int currentFrame() const { return currentFrame_; }

 private:
  void Show(int frame);
  void Finish();

  float tick_ = 0;
  float timePerFrame_ = 0;
  float tickPerFrame_ = 0;
  int currentFrame_ = 0;
  float reverse_ = 1;
};

}  // namespace zumbly
