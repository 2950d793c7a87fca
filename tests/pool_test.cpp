// The scene-wide object pool.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/object_pool.h"

using namespace zumbly;

namespace {
// A pool whose every kind has a plain template.
struct PoolScene {
  engine::Engine engine;
  ObjectPool* pool = nullptr;
  int templateCalls = 0;
  PoolScene() {
    engine::Engine::BuildScope scope;
    auto* obj = engine::GameObject::Create("Pool");
    pool = obj->AddComponent<ObjectPool>();
    for (int k = 0; k < static_cast<int>(ObjectPoolKind::End); ++k)
      pool->objects.push_back({[this](engine::Transform* parent) {
                                 ++templateCalls;
                                 return engine::GameObject::Create("template", parent);
                               },
                               nullptr});
  }
};
}  // namespace

TEST(ObjectPool, HandsOutAndTakesBackFirstInFirstOut) {
  PoolScene s;
  const auto* coins = s.pool->FreeList(ObjectPoolKind::Coin);
  ASSERT_NE(coins, nullptr);
  engine::GameObject* premade = coins->front();

  engine::GameObject* c1 = s.pool->Allocate(ObjectPoolKind::Coin);
  engine::GameObject* c2 = s.pool->Allocate(ObjectPoolKind::Coin);
  engine::GameObject* c3 = s.pool->Allocate(ObjectPoolKind::Coin);
  EXPECT_EQ(c1, premade);
  EXPECT_NE(c2, c1);
  EXPECT_NE(c3, c2);
  for (auto* c : {c1, c2, c3}) {
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(c->name(), "Coin");  // fresh ones are named after their kind
    EXPECT_EQ(c->GetComponent<PoolObject>()->Kind(), ObjectPoolKind::Coin);
  }

  s.pool->Free(c2);
  s.pool->Free(c3);
  s.pool->Free(c1);
  EXPECT_FALSE(c1->activeSelf());
  const int made = s.templateCalls;
  const size_t objects = s.engine.objectCount();
  EXPECT_EQ(s.pool->Allocate(ObjectPoolKind::Coin), c2);
  EXPECT_EQ(s.pool->Allocate(ObjectPoolKind::Coin), c3);
  EXPECT_EQ(s.pool->Allocate(ObjectPoolKind::Coin), c1);
  // Below the high-water mark nothing new is made.
  EXPECT_EQ(s.templateCalls, made);
  EXPECT_EQ(s.engine.objectCount(), objects);
}

TEST(ObjectPool, IgnoresObjectsItDoesNotOwnAndFreesEverythingActive) {
  PoolScene s;
  engine::GameObject* stranger = engine::GameObject::Create("stranger");
  const size_t before = s.pool->FreeList(ObjectPoolKind::Fruit1)->size();
  s.pool->Free(stranger);
  EXPECT_TRUE(stranger->activeSelf());
  EXPECT_EQ(s.pool->FreeList(ObjectPoolKind::Fruit1)->size(), before);

  std::vector<engine::GameObject*> out;
  for (ObjectPoolKind k : {ObjectPoolKind::Fruit3, ObjectPoolKind::Fruit3, ObjectPoolKind::Coin, ObjectPoolKind::CloudEffect})
    out.push_back(s.pool->Allocate(k));
  s.pool->FreeAll();
  for (auto* o : out) EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(s.pool->FreeList(ObjectPoolKind::Fruit3)->size(), 2u);
  EXPECT_EQ(s.pool->Allocate(ObjectPoolKind::Fruit3), out[0]);
}

TEST(ObjectPool, SkipsTemplatesThatFailAndLogsAnUnknownKind) {
  engine::Engine engine;
  ObjectPool* pool = nullptr;
  {
    engine::Engine::BuildScope scope;
    pool = engine::GameObject::Create("Pool")->AddComponent<ObjectPool>();
    pool->initialCount = 2;
    pool->objects.push_back({[](engine::Transform*) -> engine::GameObject* { return nullptr; }, nullptr});
  }
  EXPECT_EQ(pool->Allocate(ObjectPoolKind::Fruit1), nullptr);
  EXPECT_EQ(pool->Allocate(ObjectPoolKind::Coin), nullptr);  // no template at all
}
