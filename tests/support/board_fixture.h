// A headless board for tests and benchmarks: an engine with a box, a pool of piece templates and
// a game controller. Place pieces, step exact frames, read the state.
#pragma once

#include <memory>
#include <vector>

#include "content/board_content.h"
#include "engine/engine.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/object_pool.h"

namespace zumbly::testing {

struct BoardOptions {
  BoxLayout box;
  int initialCount = 1;
  int skin = 1;            // 1: every piece uses its circle; 0: the product's own skin set
  uint64_t seed = 1;
  bool withController = true;
  // The controller is there for the pieces to read; it only drops and reloads when it runs.
  bool runController = false;
};

class BoardFixture {
 public:
  explicit BoardFixture(const BoardOptions& options = {});
  ~BoardFixture();

  engine::Engine& engine() { return *engine_; }
  BoardAssets& assets() { return *assets_; }
  ObjectPool& pool() { return *pool_; }
  GameManager* controller() { return controller_; }

  // A piece of `kind` taken from the pool at a world position, with gravity and collider on.
  Fruit* Place(FruitKind kind, engine::Vector2 position, float angleDeg = 0);
  void Step(int fixedSteps = 1) { engine_->FixedSteps(fixedSteps); }
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds / engine::Time::fixedDeltaTime() + 0.5f)); }
  // Steps until every piece sleeps or `maxSeconds` pass; true when all sleep.
  bool Settle(float maxSeconds = 10.0f);

  std::vector<Fruit*> Pieces() const { return Fruit::ActivatedFruits(); }
  int CountOf(FruitKind kind) const;
  int Score() const { return assets_->score.Value(); }

 private:
  std::unique_ptr<BoardAssets> assets_;  // outlives the engine
  std::unique_ptr<engine::Engine> engine_;
  ObjectPool* pool_ = nullptr;
  GameManager* controller_ = nullptr;
};

}  // namespace zumbly::testing
