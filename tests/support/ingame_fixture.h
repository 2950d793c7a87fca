// The assembled in-game scene, headless, with a scripted finger for the engine's touch input:
// for tests of what the player touches and sees.
#pragma once

#include <cstdint>
#include <functional>

#include "content/ad_content.h"
#include "content/autoplay_bot.h"
#include "content/ingame_scene.h"
#include "content/process_state.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "game/game_manager.h"

namespace zumbly::testing {

// Resets the process-wide state when it goes, after everything declared behind it.
struct ResetProcessStateOnExit {
  ~ResetProcessStateOnExit() { ResetProcessState(); }
};

struct InGameFixture {
  ResetProcessStateOnExit resetLast;
  GameAssets assets;  // outlives the engine
  engine::Engine engine;
  ScriptedPointer finger;
  InGameScene scene;
  GameManager* gm = nullptr;

  // Builds the scene (and whatever `alsoBuild` adds, in the same build; `buildFirst` comes
  // before the scene, as the long-lived services do in the game), then runs 40 frames: the
  // controller has started and the first piece is held.
  explicit InGameFixture(uint64_t seed, const std::function<void()>& alsoBuild = {},
                         const std::function<void()>& buildFirst = {});
  ~InGameFixture();
  void Frames(int n);
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  // The first piece of `kind` on the board, the held one aside; none: null.
  Fruit* PieceOfKind(FruitKind kind) const;
  // A finger's tap (down for a frame, up for a frame): at a screen point, on a button's centre,
  // or at a point of the board's world.
  void TapScreen(engine::Vector2 at);
  void Tap(const engine::Button* b);
  void TapWorld(engine::Vector3 world);
};

// The house ads, quick: loaded in a tenth of a second, a rewarded countdown of half a second,
// closing themselves once they may.
void BuildQuickHouseAds(HouseAdFill fill);

}  // namespace zumbly::testing
