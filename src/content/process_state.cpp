#include "content/process_state.h"

#include "content/art.h"
#include "engine/process_state.h"
#include "game/fruit.h"
#include "game/recorder.h"
#include "game/sfx.h"
#include "services/services.h"

namespace zumbly {

void ResetProcessState() {
  engine::ResetProcessState();
  Fruit::ActivatedFruits().clear();
  Fruit::Fruits().clear();
  Fruit::SetUniqueZ(0);
  Recorder::Clear();
  ClearRequestedSfx();
  SetAds(nullptr);
  SetSharing(nullptr);
  UsePiecePalette(ColorVision::Off);  // the shared pieces back in the game's own colours
}

}  // namespace zumbly
