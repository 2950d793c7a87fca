/*
 * Clears what outlives an engine: one reset starts with the engine's full reset, the other with
 * only input, UI events and haptics, and both end with the same game part.
 */
#include "content/process_state.h"

#include "content/art.h"
#include "engine/haptics.h"
#include "engine/input.h"
#include "engine/process_state.h"
#include "engine/ui.h"
#include "game/fruit.h"
#include "game/recorder.h"
#include "game/sfx.h"
#include "services/services.h"

namespace zumbly {

namespace {
// Shared by both resets; new process-wide game state belongs here.
void ResetGameState() {
  Fruit::ActivatedFruits().clear();
  Fruit::Fruits().clear();
  Fruit::SetUniqueZ(0);
  Recorder::Clear();
  ClearRequestedSfx();
  SetAds(nullptr);
  SetSharing(nullptr);
  UsePiecePalette(ColorVision::Off);  // the shared pieces back in the game's own colours
}
}  // namespace

void ResetProcessState() {
  engine::ResetProcessState();
  ResetGameState();
}

void ResetProcessStateBetweenGames() {
  engine::Input::Reset();
  engine::EventSystem::Reset();
  engine::Haptics::Clear();
  ResetGameState();
}

}  // namespace zumbly
