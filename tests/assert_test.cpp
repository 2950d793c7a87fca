// Programmer errors stop the program where they happen (every build but Release); the board's
// outside data keeps its log-and-default handling elsewhere.
#include <gtest/gtest.h>

#include "engine/assert.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "game/deadline.h"
#include "game/object_pool.h"

using namespace zumbly;

namespace {
// Each pool gets its own "t" entry per kind, so a test can offer an instance made by one pool to
// the other. The engine member is constructed before the constructor body creates any object.
struct TwoPools {
  engine::Engine engine;
  ObjectPool* a = nullptr;
  ObjectPool* b = nullptr;
  TwoPools() {
    engine::Engine::BuildScope scope;
    for (ObjectPool** p : {&a, &b}) {
      *p = engine::GameObject::Create("Pool")->AddComponent<ObjectPool>();
      for (int k = 0; k < static_cast<int>(ObjectPoolKind::End); ++k)
        (*p)->objects.push_back({[](engine::Transform* parent) { return engine::GameObject::Create("t", parent); }, nullptr});
    }
  }
};

class AssertDeath : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Where asserts only log, no child process would die and each EXPECT_DEATH would fail, so the
    // test body is skipped.
    if (!engine::kAssertsFatal) GTEST_SKIP() << "a Release build logs programmer errors instead";
  }
};
}  // namespace

TEST_F(AssertDeath, PoolRefusesADoubleFreeAndAnotherPoolsInstance) {
  // The pools are built inside the statement because it runs in the child process. The first Free
  // is legal, so the message has to come from the second.
  EXPECT_DEATH(
      {
        TwoPools s;
        engine::GameObject* coin = s.a->Allocate(ObjectPoolKind::Coin);
        s.a->Free(coin);
        s.a->Free(coin);
      },
      "Coin 'Coin' freed twice");
  // This coin was never freed, so the one rule broken is that b did not make it.
  EXPECT_DEATH(
      {
        TwoPools s;
        s.b->Free(s.a->Allocate(ObjectPoolKind::Coin));
      },
      "made by another pool");
}

TEST_F(AssertDeath, NegativeSizesAndMissingReferences) {
  EXPECT_DEATH(
      {
        engine::Engine e;
        engine::GameObject::Create("ball")->AddComponent<engine::CircleCollider2D>()->SetRadius(-1.0f);
      },
      "radius -1 is negative");
  // One bad side is enough: width 1 is fine, height -2 is not, and the message shows both.
  EXPECT_DEATH(
      {
        engine::Engine e;
        engine::GameObject::Create("wall")->AddComponent<engine::BoxCollider2D>()->SetSize({1.0f, -2.0f});
      },
      "size 1x-2 is negative");
  EXPECT_DEATH(
      {
        engine::Engine e;
        engine::GameObject::Create("Deadline")->AddComponent<Deadline>();
      },
      "has no trigger area");
}

// The pool's ordinary paths stay quiet: FreeAll leaves another pool's instances alone, and a
// freed instance handed out again can be freed again.
TEST(ObjectPoolOwnership, FreeAllTakesOnlyItsOwnAndReuseResetsTheGuard) {
  TwoPools s;
  engine::GameObject* mine = s.a->Allocate(ObjectPoolKind::Coin);
  engine::GameObject* theirs = s.b->Allocate(ObjectPoolKind::Coin);
  s.a->FreeAll();
  EXPECT_FALSE(mine->activeSelf());
  EXPECT_TRUE(theirs->activeSelf());
  EXPECT_EQ(s.a->Allocate(ObjectPoolKind::Coin), mine);
  s.a->Free(mine);
  EXPECT_FALSE(mine->activeSelf());
  // Reuse took mine off the free list and the second Free put it back, so a size of 2 would mean a
  // stale entry stayed behind.
  EXPECT_EQ(s.a->FreeList(ObjectPoolKind::Coin)->size(), 1u);
}
