// Fits the board camera to the screen: the board is laid out for 9:16 and a taller screen shows
// more above and below it rather than cutting its sides.
#pragma once

#include "data/game_event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"

namespace zumbly {

class InGameCameraScaler : public engine::Component {
 public:
  GameEventVector2* screenSizeChangedEvent = nullptr;
  engine::Vector2 lastScreenSize{};
  engine::Camera* m_IngameCam = nullptr;
  float m_MinSize = 8.0f;
  float limitRatio = 0.5625f;
  float additional = 2.0f;

  void Start() override;
  void OnDestroy() override;

  // The camera size for a screen: m_MinSize, grown for screens taller than 9:16.
  static float CameraSize(float minSize, engine::Vector2 screen);
  void SetCameraSize();
  // Scales this object's x and y to the narrower of the limit ratio and the screen's.
  void Scale();
  void OnScreenSizeChanged(engine::Vector2 size);

 private:
  engine::Subscription screenSizeChanged_;
};

}  // namespace zumbly
