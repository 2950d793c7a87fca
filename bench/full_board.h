// The full board the frame benches draw, here on the desktop (render_bench) and in the browser
// (web/frame_bench.cpp), so that both measure the same work: 80 real pieces taken from the
// game's own pool as drops take them, turning every frame.
#pragma once

#include <algorithm>
#include <vector>

#include "content/desktop_game.h"
#include "content/ingame_scene.h"
#include "engine/random.h"
#include "game/fruit.h"
#include "game/object_pool.h"

namespace zumbly::bench {

constexpr int kBoardPieces = 80;

// The pieces, held where they are put (no gravity, no collider: they stay put and the frame
// shows 80 of them), spread over the box in rows. Fewer only if the pool runs dry.
inline std::vector<engine::Transform*> PlaceBoardPieces(const DesktopScene& scene) {
  std::vector<engine::Transform*> out;
  const BoxLayout box = InGameLayout{}.box;  // the desktop scene builds this one
  for (int i = 0; i < kBoardPieces; ++i) {
    auto kind = static_cast<ObjectPoolKind>(i % 6);  // the kinds that fill a board most
    engine::GameObject* obj = scene.board.pool->Allocate(kind);
    if (!obj) break;
    if (auto* f = obj->GetComponent<Fruit>()) {  // no merging, no falling: 80 stay 80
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

// One frame's turn of every piece, each at its own speed.
inline void TurnBoardPieces(const std::vector<engine::Transform*>& pieces) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    engine::Transform* t = pieces[i];
    t->SetLocalEulerAngles({0, 0, t->localEulerAngles().z + 1.5f + static_cast<float>(i % 5)});
  }
}

// The median of `ms` (reordered); not empty.
inline double Median(std::vector<double>& ms) {
  auto mid = ms.begin() + static_cast<long>(ms.size() / 2);
  std::nth_element(ms.begin(), mid, ms.end());
  return *mid;
}

}  // namespace zumbly::bench
