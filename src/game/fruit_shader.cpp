/*
 * Keeps a colour and an opacity in fields and writes them to the sprite's property block only when
 * UpdateShader runs, so the setters alone show nothing.
 */
#include "game/fruit_shader.h"

namespace zumbly {

void FruitShader::Awake() {
  if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
  if (!spriteRenderer) return;
  spriteRenderer->GetPropertyBlock(mpb_);
  alpha_ = 1.0f;
  spriteRenderer->color.a = 1.0f;
  color_ = {0, 0, 0, 1};
}

void FruitShader::UpdateShader() {
  if (!spriteRenderer) return;
  spriteRenderer->GetPropertyBlock(mpb_);
  mpb_.additionalColor = color_;
  mpb_.alpha = alpha_;
  spriteRenderer->SetPropertyBlock(mpb_);
}

}  // namespace zumbly
