// With reduced motion on, a big merge still pays, sounds and celebrates calmly, but the screen
// neither flashes nor shakes; a shaker asked to shake stays put.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"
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

TEST(ReducedMotion, ABigMergeNeitherShakesNorFlashesButStillCelebrates) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    BoardFixture b;
    b.assets().reducedMotion.SetValue(reduced);
    GameManager* gm = b.controller();
    engine::GameObject* bursts[] = {engine::GameObject::Create("Fireworks", nullptr, false),
                                    engine::GameObject::Create("Fanfare03", nullptr, false)};
    gm->fireworks = bursts[0];
    gm->fanfare03 = bursts[1];
    engine::GameObject* flashObj = engine::GameObject::Create("Flash", nullptr, false);
    gm->flash = flashObj->AddComponent<engine::Image>();
    gm->flash->color = {1, 1, 1, 0};
    engine::GameObject* cameraObj = engine::GameObject::Create("Camera");
    cameraObj->transform()->SetLocalPosition({0, -0.4f, -10});
    gm->shaker = cameraObj->AddComponent<ObjectShaker>();
    gm->shaker->reducedMotion = &b.assets().reducedMotion;
    float r = b.assets().fruitSettings.data[static_cast<size_t>(FruitKind::Ten)].Radius * Fruit::WEIGHT;
    b.Place(FruitKind::Ten, {-r * 0.98f, -6 + r});
    b.Place(FruitKind::Ten, {r * 0.98f, -6 + r});
    b.Step(2);
    EXPECT_EQ(b.CountOf(FruitKind::Eleven), 1);
    EXPECT_TRUE(Requested("firework")) << "the sound is no motion";
    // The fanfare and the fireworks play either way: their calm versions read the same switch.
    for (engine::GameObject* o : bursts) EXPECT_TRUE(o->activeSelf()) << o->name();
    EXPECT_EQ(flashObj->activeSelf(), !reduced);
    EXPECT_EQ(gm->flash->color.a > 0.5f, !reduced) << gm->flash->color.a;
    b.Step(3);
    const engine::Vector3 p = cameraObj->transform()->localPosition();
    EXPECT_EQ(gm->shaker->IsShakeOn(), !reduced);
    EXPECT_EQ(p.x == 0 && p.y == -0.4f, reduced) << p.x << "," << p.y;
    b.StepSeconds(1.0f);
    EXPECT_EQ(b.assets().coin.Value(), 2000);
    // Over: the flash is clear again with its old colour, the camera back where it stood.
    EXPECT_EQ(gm->flash->color.a, 0.0f);
    EXPECT_EQ(gm->flash->color.r, 1.0f);
    EXPECT_EQ(cameraObj->transform()->localPosition().y, -0.4f);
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
