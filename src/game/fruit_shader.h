// Drives the two material values of one sprite of a piece: a colour added to it and its opacity.
#pragma once

#include "engine/render.h"

namespace zumbly {

class FruitShader : public engine::Component {
 public:
  engine::SpriteRenderer* spriteRenderer = nullptr;  // found on the same object when left empty

  void Awake() override;
  float Alpha() const { return alpha_; }
  engine::Color Color() const { return color_; }
  void SetAlpha(float a) { alpha_ = a; }  // stores only; UpdateShader pushes
  void SetColor(engine::Color c) { color_ = c; }
  void UpdateShader();

 private:
  float alpha_ = 1.0f;
  engine::Color color_{0, 0, 0, 1};
  engine::MaterialPropertyBlock mpb_;
};

}  // namespace zumbly
