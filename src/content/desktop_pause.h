// The board stands still while the player is away from the window: minimising it or turning to
// another window pauses the game (the controller's counted pause, so the falling pieces and the
// deadline stop with the time scale). Coming back shows the settings popup as the pause screen
// when this build has one, as a phone does on its return from the background; without it the
// game simply goes on. Escape and P pause and resume by hand.
#pragma once

#include "engine/object.h"

namespace zumbly {

class DesktopPause : public engine::Component {
 public:
  void OnApplicationPause(bool away) override;
  void OnDisable() override;
  // Escape or P: pauses (with the pause screen when there is one), or resumes a pause.
  void TogglePause();
  // This component holds one of the controller's pauses (away, or paused by key without a
  // pause screen to show it).
  bool holding() const { return holding_; }

 private:
  bool ShowPauseScreen();  // false: no settings popup in this build
  void Hold();
  void Release();
  bool holding_ = false;
  bool byKey_ = false;
};

}  // namespace zumbly
