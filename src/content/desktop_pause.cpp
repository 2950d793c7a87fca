#include "content/desktop_pause.h"

#include "game/game_manager.h"
#include "ui/popup.h"

namespace zumbly {

void DesktopPause::Hold() {
  if (holding_) return;
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  gm->Pause();
  holding_ = true;
}

void DesktopPause::Release() {
  if (!holding_) return;
  holding_ = false;
  byKey_ = false;
  if (GameManager* gm = GameManager::Instance()) gm->Resume();
}

bool DesktopPause::ShowPauseScreen() {
  PopupManager* pm = PopupManager::Instance();
  if (!pm || !pm->GetPopup(PopupKind::PopupSettings)) return false;
  if (!pm->IsOpenPopup(PopupKind::PopupSettings)) pm->OpenPopup(PopupKind::PopupSettings);
  return true;
}

void DesktopPause::OnApplicationPause(bool away) {
  if (away) {
    Hold();  // already held (paused by key): stays so
    return;
  }
  if (!holding_ || byKey_) return;  // the player's own pause outlasts a trip to another window
  // The popup takes a pause of its own before ours goes, so the board never moves in between.
  ShowPauseScreen();
  Release();
}

void DesktopPause::TogglePause() {
  PopupManager* pm = PopupManager::Instance();
  if (pm && pm->IsOpenPopup(PopupKind::PopupSettings)) {
    pm->ClosePopup(PopupKind::PopupSettings);
    return;
  }
  if (holding_) {
    Release();
    return;
  }
  if (PopupManager::IsAnyPopupOpen()) return;  // a dialog holds the board already
  if (ShowPauseScreen()) return;
  Hold();
  byKey_ = true;
}

// Leaving the scene must not leave the board's time scale at 0.
void DesktopPause::OnDisable() { Release(); }

}  // namespace zumbly
