// The scene-wide object pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/random.h"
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

namespace {
std::vector<std::string> g_trace;
int g_pieceBuilds = 0;

// Writes down every hook with the ids it ran on, and takes a draw from the game's random source
// when enabled, as a piece does.
struct Tracer : engine::Component {
  void Awake() override { Note("awake"); }
  void OnEnable() override { Note("enable, draws " + std::to_string(engine::Random::Range(0, 1000))); }
  void Start() override { Note("start"); }
  void Update() override { Note("update"); }
  void OnDisable() override { Note("disable"); }
  void Note(const std::string& what) {
    g_trace.push_back(what + " " + gameObject()->name() + " #" + std::to_string(GetInstanceID()) + " on #" +
                      std::to_string(gameObject()->GetInstanceID()));
  }
};

// A piece of the shape the board's have: a body with shapes and a traced root under the board's
// pieces object, a traced child.
engine::GameObject* TracedPiece(engine::Transform* parent) {
  ++g_pieceBuilds;
  engine::GameObject* root = engine::GameObject::Create("piece", parent);
  root->AddComponent<Tracer>();
  root->AddComponent<engine::Rigidbody2D>();
  root->AddComponent<engine::CircleCollider2D>();
  engine::GameObject* face = engine::GameObject::Create("face", root->transform());
  face->AddComponent<Tracer>();
  return root;
}

struct TracedPool {
  engine::Engine engine;
  engine::GameObject* pieces = nullptr;
  ObjectPool* pool = nullptr;
  explicit TracedPool(int dormant) {
    g_trace.clear();
    g_pieceBuilds = 0;
    engine::Random::InitState(7);
    engine::Engine::BuildScope scope;
    pieces = engine::GameObject::Create("Pieces");
    pool = engine::GameObject::Create("Pool")->AddComponent<ObjectPool>();
    pool->objects.push_back({TracedPiece, pieces, dormant});  // Fruit1
  }
};

// A stretch of play: pieces taken while other objects are made between them, frames run, some
// pieces given back and taken again. Everything the game could see is written down: the hooks
// and draws as they ran, then the ids in the scene's order and under the pieces' parent, whether
// each piece has its body, and the next draw.
std::vector<std::string> Play(TracedPool& p) {
  std::vector<engine::GameObject*> taken;
  for (int i = 0; i < 6; ++i) {
    taken.push_back(p.pool->Allocate(ObjectPoolKind::Fruit1));
    engine::GameObject::Create("between")->AddComponent<Tracer>();
    p.engine.Frame(1.0f / 60);
  }
  p.pool->Free(taken[1]);
  p.pool->Free(taken[4]);
  p.engine.Frame(1.0f / 60);
  taken.push_back(p.pool->Allocate(ObjectPoolKind::Fruit1));
  taken.push_back(p.pool->Allocate(ObjectPoolKind::Fruit1));
  taken.push_back(p.pool->Allocate(ObjectPoolKind::Fruit1));
  p.engine.Frame(1.0f / 60);

  std::vector<std::string> seen = g_trace;
  for (const auto& o : p.engine.activeScene()->objects()) seen.push_back("scene " + o->name() + " #" + std::to_string(o->GetInstanceID()));
  for (engine::Transform* t : p.pieces->transform()->children())
    seen.push_back("under pieces #" + std::to_string(t->gameObject()->GetInstanceID()));
  for (engine::GameObject* g : taken)
    seen.push_back("#" + std::to_string(g->GetInstanceID()) + (g->GetComponent<engine::Rigidbody2D>()->body() ? " has" : " has no") + " body");
  seen.push_back("next draw " + std::to_string(engine::Random::Range(0, 1000000)));
  return seen;
}
}  // namespace

// Instances built ahead and woken when a list runs dry are what fresh ones would have been:
// the same ids in the same order, the same hooks and draws, the same places in the scene and
// under their parent. A supply that runs out part way (3) mixes both and still plays the same.
TEST(ObjectPool, WakesDormantInstancesThatPlayExactlyAsFreshOnes) {
  std::vector<std::string> fresh;
  {
    TracedPool p(0);
    fresh = Play(p);
  }
  for (int dormant : {3, 12}) {
    TracedPool p(dormant);
    EXPECT_EQ(g_pieceBuilds, dormant);  // built ahead, with the pool
    EXPECT_EQ(Play(p), fresh) << dormant << " dormant";
    EXPECT_EQ(g_pieceBuilds, std::max(dormant, 7)) << "play builds only what the supply lacks";
  }
}

// Dormant objects are unknown to the engine until woken; once the supply is drained the list
// grows by fresh builds as before; the ones never woken are freed with the scene.
TEST(ObjectPool, GrowsByFreshBuildsOnceTheDormantSupplyIsDrained) {
  TracedPool p(3);
  EXPECT_EQ(p.pool->dormantCount(ObjectPoolKind::Fruit1), 2);  // one woke for the list's first
  EXPECT_EQ(p.pool->createdCount(), 1);
  EXPECT_EQ(p.engine.objectCount(), 4u);  // pieces, pool and the first piece with its face
  EXPECT_EQ(p.pieces->transform()->childCount(), 1);

  std::vector<engine::GameObject*> taken;
  for (int i = 0; i < 5; ++i) taken.push_back(p.pool->Allocate(ObjectPoolKind::Fruit1));
  EXPECT_EQ(p.pool->dormantCount(ObjectPoolKind::Fruit1), 0);
  EXPECT_EQ(g_pieceBuilds, 5);  // three ahead, then two fresh
  EXPECT_EQ(p.pool->createdCount(), 5);
  EXPECT_EQ(p.pieces->transform()->childCount(), 5);
  for (size_t i = 0; i < taken.size(); ++i) {
    EXPECT_TRUE(taken[i]->activeInHierarchy());
    EXPECT_EQ(taken[i]->name(), "Fruit1");
    EXPECT_FALSE(taken[i]->dormant());
    for (size_t j = 0; j < i; ++j) EXPECT_NE(taken[i], taken[j]);
  }
  for (engine::GameObject* g : taken) p.pool->Free(g);
  for (engine::GameObject* g : taken) EXPECT_EQ(p.pool->Allocate(ObjectPoolKind::Fruit1), g);
  EXPECT_EQ(g_pieceBuilds, 5);

  // A second pool's supply, never touched, goes with the scene it was built in.
  engine::Engine::BuildScope scope;
  engine::GameObject::Create("Pool2")->AddComponent<ObjectPool>()->objects.push_back({TracedPiece, p.pieces, 4});
}
