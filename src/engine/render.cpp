/*
 * Fills and releases texture pixels on demand, and converts between screen pixels and world units.
 * TakePixels and GivePixelsBack empty a texture and arm makePixels, which EnsurePixels runs for
 * the next reader. Cameras join a shared list in Awake and leave it in OnDestroy. Screen works on
 * the current Engine's screen, so it and the camera conversions need a current Engine.
 */
#include "engine/render.h"

#include <algorithm>
#include <vector>

#include "engine/engine.h"

namespace engine {

void EnsurePixels(const Texture& t) {
  if (!t.pixels.empty() || !t.makePixels) return;
  std::function<void()> make = t.makePixels;  // it clears itself as it runs
  make();
}

bool TakePixels(Texture& t, std::vector<uint32_t>& into) {
  if (!t.redrawPixels || t.pixels.empty() || t.makePixels) return false;
  into = std::move(t.pixels);
  // A moved-from vector has no promised contents, and EnsurePixels refills only an empty one.
  t.pixels = {};
  t.makePixels = t.redrawPixels;
  return true;
}

bool GivePixelsBack(Texture& t) {
  if (!t.redrawPixels || t.pixels.empty() || t.makePixels) return false;
  // Swapping with a temporary frees the memory; clear() would keep the capacity.
  std::vector<uint32_t>().swap(t.pixels);
  t.makePixels = t.redrawPixels;
  return true;
}

namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

void Camera::Awake() { Cameras().push_back(this); }
void Camera::OnDestroy() { std::erase(Cameras(), this); }

// Without an enabled isMain camera, the enabled one that woke earliest wins; null when none is
// enabled.
Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : Cameras()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->isMain) return c;
    if (!first) first = c;
  }
  return first;
}

float Camera::aspect() const {
  return Screen::height() > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()) : 1.0f;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Vector3 c = transform()->position();
  float w = static_cast<float>(std::max(1, Screen::width()));
  float h = static_cast<float>(std::max(1, Screen::height()));
  float halfH = orthographicSize, halfW = orthographicSize * aspect();
  // On a 1000x500 screen with orthographicSize 5, halfW is 10, so x = 750 lands (0.75 - 0.5) * 20
  // = 5 units right of the camera.
  return {c.x + (screen.x / w - 0.5f) * 2.0f * halfW, c.y + (screen.y / h - 0.5f) * 2.0f * halfH, c.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 c = transform()->position();
  float w = static_cast<float>(std::max(1, Screen::width()));
  float h = static_cast<float>(std::max(1, Screen::height()));
  float halfH = orthographicSize, halfW = orthographicSize * aspect();
  return {((world.x - c.x) / (2.0f * halfW) + 0.5f) * w, ((world.y - c.y) / (2.0f * halfH) + 0.5f) * h, world.z - c.z};
}

int Screen::width() { return Engine::Current()->screen().width; }
int Screen::height() { return Engine::Current()->screen().height; }
void Screen::SetSize(int w, int h) {
  auto& s = Engine::Current()->screen();
  s.width = w;
  s.height = h;
  s.safeArea = {0, 0, static_cast<float>(w), static_cast<float>(h)};
}
bool Screen::fullScreen() { return Engine::Current()->screen().fullScreen; }
void Screen::SetFullScreen(bool on) { Engine::Current()->screen().fullScreen = on; }
Rect Screen::safeArea() { return Engine::Current()->screen().safeArea; }

}  // namespace engine
