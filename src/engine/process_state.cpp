/*
 * Calls the process-wide services' own resets in turn; the null store makes PlayerPrefs destroy
 * its current store and build a new in-memory one.
 */
#include "engine/process_state.h"

#include "engine/audio.h"
#include "engine/font.h"
#include "engine/haptics.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/ui.h"

namespace engine {

void ResetProcessState() {
  Input::Reset();
  EventSystem::Reset();
  Log::Clear();
  Haptics::Clear();
  Random::Reset();
  Audio::UseNull();  // closes a real device first
  PlayerPrefs::SetStore(nullptr);
  SetUiFontChain({});
}

}  // namespace engine
