// A component's stage follows its hooks: woken on first activation, enabled and disabled with
// its switch and its object, and an enabled hook at most once between disabled hooks.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {
struct Counts : engine::Component {
  int awake = 0, enable = 0, disable = 0;
  void Awake() override { ++awake; }
  void OnEnable() override { ++enable; }
  void OnDisable() override { ++disable; }
};
using Stage = engine::Component::Stage;
}  // namespace

TEST(LifecycleStage, FollowsActivationAndTheComponentsSwitch) {
  engine::Engine e;
  engine::GameObject* parent = engine::GameObject::Create("parent", nullptr, false);
  engine::GameObject* child = engine::GameObject::Create("child", parent->transform());
  auto* c = child->AddComponent<Counts>();
  EXPECT_EQ(c->stage(), Stage::Created);  // its tree was never active

  c->SetEnabled(false);  // switched off before waking: still waits
  parent->SetActive(true);
  EXPECT_EQ(c->stage(), Stage::Awake);
  EXPECT_EQ(c->enable, 0);

  c->SetEnabled(true);
  c->SetEnabled(true);
  EXPECT_EQ(c->stage(), Stage::Enabled);
  EXPECT_EQ(c->enable, 1);

  parent->SetActive(false);
  EXPECT_EQ(c->stage(), Stage::Awake);
  c->SetEnabled(false);  // already disabled by its object: no second hook
  c->SetEnabled(true);
  EXPECT_EQ(c->stage(), Stage::Awake);
  parent->SetActive(true);
  EXPECT_EQ(c->stage(), Stage::Enabled);
  EXPECT_EQ(c->awake, 1);
  EXPECT_EQ(c->enable, 2);
  EXPECT_EQ(c->disable, 1);
}
