// With reduced motion on, a big merge still pays and sounds, but nothing bursts over the board and
// the camera stays where it is; a shaker asked to shake stays put.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "game/sfx.h"
#include "presentation/object_shaker.h"
#include "support/board_fixture.h"

namespace zumbly {
namespace {

using zumbly::testing::BoardFixture;

bool Requested(const std::string& name) {
  const auto& r = RequestedSfx();
  return std::find(r.begin(), r.end(), name) != r.end();
}

TEST(ReducedMotion, ABigMergeMovesNoCameraAndBurstsNothing) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    BoardFixture b;
    b.assets().reducedMotion.SetValue(reduced);
    GameManager* gm = b.controller();
    engine::GameObject* bursts[] = {engine::GameObject::Create("Fireworks", nullptr, false),
                                    engine::GameObject::Create("Fanfare03", nullptr, false)};
    gm->fireworks = bursts[0];
    gm->fanfare03 = bursts[1];
    const engine::Vector3 camera = gm->mainCamera ? gm->mainCamera->transform()->position() : engine::Vector3{};
    float r = b.assets().fruitSettings.data[static_cast<size_t>(FruitKind::Ten)].Radius * Fruit::WEIGHT;
    b.Place(FruitKind::Ten, {-r * 0.98f, -6 + r});
    b.Place(FruitKind::Ten, {r * 0.98f, -6 + r});
    b.Step(2);
    EXPECT_EQ(b.CountOf(FruitKind::Eleven), 1);
    EXPECT_TRUE(Requested("firework")) << "the sound is no motion";
    for (engine::GameObject* o : bursts) EXPECT_EQ(o->activeSelf(), !reduced) << o->name();
    if (gm->mainCamera) {
      const engine::Vector3 now = gm->mainCamera->transform()->position();
      EXPECT_EQ(now.x, camera.x);
      EXPECT_EQ(now.y, camera.y);
    }
    b.StepSeconds(1.0f);
    EXPECT_EQ(b.assets().coin.Value(), 2000);
  }
}

TEST(ReducedMotion, AShakerStaysPutWhileTheSwitchIsOn) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    BoardFixture b;
    engine::GameObject* o = engine::GameObject::Create("Shaken");
    auto* shaker = o->AddComponent<ObjectShaker>();
    VariableBool motion{reduced};
    shaker->reducedMotion = &motion;
    shaker->duration = 1.0f;
    shaker->min = {0.5f, 0.5f};
    shaker->max = {1.0f, 1.0f};
    shaker->Shake();
    b.StepSeconds(0.2f);
    EXPECT_EQ(shaker->IsShakeOn(), !reduced);
    const engine::Vector3 p = o->transform()->localPosition();
    EXPECT_EQ(p.x == 0 && p.y == 0, reduced) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace zumbly
