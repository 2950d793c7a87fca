/*
 * Keeps the camera's orthographic size matched to the screen. Start takes the current size and
 * subscribes to the size event; each event then stores the new size in lastScreenSize, from which
 * SetCameraSize works.
 */
#include "game/in_game_camera_scaler.h"

#include <algorithm>

namespace zumbly {

float InGameCameraScaler::CameraSize(float minSize, engine::Vector2 screen) {
  float size = minSize;
  // With minSize 8, a 1080x2400 screen gives 8 * 2400 * 0.5625 / 1080 = 10. A 1536x2048 one gives
  // 6, which the max below lifts back to 8.
  if (screen.y > screen.x && screen.x > 0) size *= screen.y * 0.5625f / screen.x;
  return std::max(size, minSize);
}

void InGameCameraScaler::Start() {
  lastScreenSize = {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
  SetCameraSize();
  if (screenSizeChangedEvent && !screenSizeChanged_.IsSubscribed())
    screenSizeChanged_ = screenSizeChangedEvent->Subscribe<&InGameCameraScaler::OnScreenSizeChanged>(this);
}

// The event outlives the scene.
void InGameCameraScaler::OnDestroy() { screenSizeChanged_.Reset(); }

void InGameCameraScaler::SetCameraSize() {
  if (m_IngameCam) m_IngameCam->orthographicSize = CameraSize(m_MinSize, lastScreenSize);
}

void InGameCameraScaler::Scale() {
  float r = limitRatio;
  const engine::Vector2 s = lastScreenSize;
  if (s.y > s.x && s.y > 0) r = std::min(r, s.x / s.y);
  transform()->SetLocalScale({r * additional * 0.5f, r * additional * 0.5f, 1});
}

void InGameCameraScaler::OnScreenSizeChanged(engine::Vector2 size) {
  lastScreenSize = size;
  SetCameraSize();
}

}  // namespace zumbly
