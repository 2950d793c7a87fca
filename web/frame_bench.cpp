// The frame time of a full board in the browser: the desktop scene as the player sees it (the
// page's canvas at the phone's size, the device's pixels within the painting budget) holding 80
// real pieces from the game's own pool, turning every frame, as bench/render_bench does on the
// desktop. The time is the whole frame: the game's update, the drawing and the copy onto the
// canvas. Built only for the browser (scripts/test-web.sh loads it in web/bench.html) and prints
//   web frame ms, 80 pieces: X        (the median of 240 frames after 30 to warm up)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "content/desktop_game.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/sdl_backend.h"
#include "game/fruit.h"
#include "game/object_pool.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPieces = 80;
constexpr int kWarmFrames = 30;
constexpr int kFrames = 240;

// Held where they are put (no gravity, no collider), spread over the box in rows.
std::vector<engine::Transform*> PlacePieces(const zumbly::DesktopScene& scene) {
  std::vector<engine::Transform*> out;
  const zumbly::BoxLayout box = zumbly::InGameLayout{}.box;
  for (int i = 0; i < kPieces; ++i) {
    auto kind = static_cast<zumbly::ObjectPoolKind>(i % 6);
    engine::GameObject* obj = scene.board.pool->Allocate(kind);
    if (!obj) break;
    if (auto* f = obj->GetComponent<zumbly::Fruit>()) {
      f->SetColliderEnabled(false);
      f->Rigid()->SetGravityScale(0);
    }
    const int column = i % 10, row = i / 10;
    const float x = box.left() + (static_cast<float>(column) + 0.5f) * box.innerWidth / 10.0f + 0.3f * static_cast<float>(row % 2);
    const float y = box.floorY + 0.5f + static_cast<float>(row) * box.wallHeight / 9.0f;
    engine::Vector3 p = obj->transform()->localPosition();
    obj->transform()->SetLocalPosition({x, y, p.z});
    obj->transform()->SetLocalEulerAngles({0, 0, engine::Random::Range(0.0f, 360.0f)});
    out.push_back(obj->transform());
  }
  return out;
}

}  // namespace

int main() {
  engine::Log::SetEcho(true, false);
  zumbly::ScreenshotOptions play;
  play.drops = 0;
  play.seed = 2;
  play.drawEveryFrame = true;
  std::vector<engine::Transform*> pieces;
  std::vector<double> ms;
  Clock::time_point last;
  int width = 0, height = 0;
  play.eachFrame = [&](engine::SdlBackend& sdl, const zumbly::DesktopScene& scene, int frame) {
    Clock::time_point now = Clock::now();
    if (frame == 0) pieces = PlacePieces(scene);
    if (frame > kWarmFrames) ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    for (size_t i = 0; i < pieces.size(); ++i) {
      engine::Transform* t = pieces[i];
      t->SetLocalEulerAngles({0, 0, t->localEulerAngles().z + 1.5f + static_cast<float>(i % 5)});
    }
    width = sdl.width();
    height = sdl.height();
    last = Clock::now();
    return static_cast<int>(ms.size()) < kFrames;
  };
  std::string why;
  if (!zumbly::RunScreenshot(play, &why) || ms.empty()) {
    std::printf("web frame bench: no frames: %s\n", why.c_str());
    return 1;
  }
  if (static_cast<int>(pieces.size()) != kPieces) std::printf("web frame bench: only %zu pieces\n", pieces.size());
  auto mid = ms.begin() + static_cast<long>(ms.size() / 2);
  std::nth_element(ms.begin(), mid, ms.end());
  std::printf("web frame size: %dx%d\n", width, height);
  std::printf("web frame ms, %d pieces: %.2f\n", kPieces, *mid);
  std::fflush(stdout);
  return 0;
}
