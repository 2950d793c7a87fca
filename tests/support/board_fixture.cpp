/*
 * Puts a board together in dependency order: assets first, then the engine and the process-wide
 * state, then the box, the optional controller and the pool inside one build scope. Place takes
 * pieces from that pool, while Settle and CountOf find them again through the static list of
 * activated fruits.
 */
#include "support/board_fixture.h"

#include "content/process_state.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/sfx.h"

namespace zumbly::testing {

BoardFixture::BoardFixture(const BoardOptions& o) {
  assets_ = std::make_unique<BoardAssets>();
  assets_->currentSkin.SetInitialValue(o.skin);
  engine_ = std::make_unique<engine::Engine>();
  engine::Random::InitState(o.seed);
  engine::Log::Clear();
  ClearRequestedSfx();
  assets_->ResetVariables();
  SetUpLayers();
  engine::Engine::BuildScope scope;
  BuildBox(o.box);
  if (o.withController) {
    engine::GameObject* gmObj = engine::GameObject::Create("GameManager");
    controller_ = gmObj->AddComponent<GameManager>();
    controller_->fruitSettings = &assets_->fruitSettings;
    controller_->score = &assets_->score;
    controller_->coin = &assets_->coin;
    controller_->coinPrev = &assets_->coinPrev;
    controller_->vibration = &assets_->vibration;
    controller_->reducedMotion = &assets_->reducedMotion;
    if (!o.runController) controller_->SetEnabled(false);
  }
  engine::GameObject* poolObj = engine::GameObject::Create("ObjectPool");
  pool_ = poolObj->AddComponent<ObjectPool>();
  pool_->initialCount = o.initialCount;
  pool_->objects = BoardPoolElements(*assets_);
}

BoardFixture::~BoardFixture() {
  // Reset by hand so that the engine ends before the process state is reset and while the assets
  // are alive; left to member destruction, it would end after both steps here.
  engine_.reset();
  ResetProcessState();
}

Fruit* BoardFixture::Place(FruitKind kind, engine::Vector2 p, float angleDeg) {
  // The cast relies on each fruit kind having the same number as its pool kind.
  engine::GameObject* obj = pool_->Allocate(static_cast<ObjectPoolKind>(kind));
  if (!obj) return nullptr;
  auto* f = obj->GetComponent<Fruit>();
  engine::Vector3 cur = obj->transform()->localPosition();
  obj->transform()->SetLocalPosition({p.x, p.y, cur.z});
  obj->transform()->SetLocalEulerAngles({0, 0, angleDeg});
  f->SetColliderEnabled(true);
  f->Rigid()->SetGravityScale(1.0f);
  return f;
}

bool BoardFixture::Settle(float maxSeconds) {
  // The cast rounds down: 0.05 s at a 0.02 s step gives 2 steps. Less than one step returns false
  // without looking at the board.
  int steps = static_cast<int>(maxSeconds / engine::Time::fixedDeltaTime());
  for (int i = 0; i < steps; ++i) {
    Step();
    // With no activated pieces this stays true, so an empty board settles after one step.
    bool allAsleep = true;
    for (Fruit* f : Fruit::ActivatedFruits())
      if (f->Rigid()->IsAwake()) allAsleep = false;
    if (allAsleep) return true;
  }
  return false;
}

int BoardFixture::CountOf(FruitKind kind) const {
  int n = 0;
  for (Fruit* f : Fruit::ActivatedFruits()) n += f->Kind() == kind ? 1 : 0;
  return n;
}

}  // namespace zumbly::testing
