#include "ui/title.h"

#include "engine/engine.h"
#include "engine/render.h"
#include "ui/scene_controller.h"

namespace zumbly {

void Title::OnEnable() {
  // The title spans the safe area's width at its own aspect; the background is a square that
  // covers the screen's height with a margin, whatever the aspect.
  const float w = engine::Screen::safeArea().width;
  if (titleImage && titleImage->rectTransform()) {
    engine::Vector2 pref = titleImage->PreferredSize();
    float ratio = pref.x > 0 ? pref.y / pref.x : 1.0f;
    titleImage->rectTransform()->sizeDelta = {w, w * ratio};
  }
  if (backgroundImage && backgroundImage->rectTransform()) {
    float side = static_cast<float>(engine::Screen::height()) + 100.0f;
    backgroundImage->rectTransform()->sizeDelta = {side, side};
  }
  if (startButton) click_ = startButton->onClick().Subscribe<&Title::OnClick>(this);
}

void Title::OnDisable() { click_.Reset(); }

// Loads at the end of this frame rather than inside the press: the button that is calling us is
// part of the scene being replaced.
void Title::OnClick() { engine::Engine::Current()->LoadScene(kInGameScene); }

}  // namespace zumbly
