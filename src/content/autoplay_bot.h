// The autoplay bot: chooses where to drop and acts it out through the real input path (touch
// down, a small slide, lift), one step per frame. The headless game plays whole games with it;
// the desktop screenshot mode plays a few drops with it before taking its picture.
#pragma once

#include <cstdint>
#include <memory>

#include "content/ingame_scene.h"
#include "engine/engine.h"
#include "engine/math.h"

namespace zumbly {

// The clock of a bot-played run: it starts on a fixed date and moves only when told, so a seeded
// run repeats to the last line.
std::unique_ptr<engine::Clock> SimulatedClock();

class Fruit;

// Feeds the engine the pointer the bot wants, at the point of the frame where a device would.
class ScriptedPointer : public engine::FrameBackend {
 public:
  void PollInput() override;
  engine::Vector2 pos;
  bool down = false;
};

class AutoplayBot {
 public:
  // The bot draws its choices from a generator of its own, seeded with `seed`: the game's random
  // stream then holds only what the game itself draws, so a record of the board's inputs
  // replays without the bot.
  AutoplayBot(bool greedy, GameManager* gm, ScriptedPointer* pointer, uint64_t seed = 1)
      : greedy_(greedy), gm_(gm), pointer_(pointer), rng_(seed ^ 0x9e3779b97f4a7c15ull) {}

  // Call once before each frame of `frameSeconds`.
  void BeforeFrame(float frameSeconds = 1.0f / 60.0f);

 private:
  enum class Phase { Wait, Move, Lift };
  float ChooseX(Fruit* held);
  engine::Vector2 ToScreen(float worldX) const;

  bool greedy_;
  GameManager* gm_;
  ScriptedPointer* pointer_;
  Phase phase_ = Phase::Wait;
  Fruit* lastHeld_ = nullptr;
  float heldFor_ = 0;
  uint64_t rng_;
};

// True while a dropped piece is still above the deadline (still falling in): a board saved or
// pictured then would show a piece in mid-air.
bool PieceAboveDeadline(GameManager* gm, const InGameScene& scene);

}  // namespace zumbly
