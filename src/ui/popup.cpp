/*
 * Shows and hides dialogs by switching their objects on and off, with the pause, the resume and
 * the open and close events hung on the enable and disable hooks. The manager turns a kind into an
 * index in the current container's list, and a kind without a popup is passed over quietly. The
 * container is looked up again after each scene load.
 */
#include "ui/popup.h"

#include "engine/engine.h"
#include "game/game_manager.h"
#include "game/sfx.h"

namespace zumbly {

PopupManager* PopupManager::instance_ = nullptr;

// ------------------------------------------------------------------ popup

void Popup::OnEnable() {
  if (GameManager* gm = GameManager::Instance()) gm->Pause();
  onOpen_.Invoke();
}

void Popup::OnDisable() {
  if (GameManager* gm = GameManager::Instance()) gm->Resume();
  onClose_.Invoke();
}

void Popup::Open() {
  // An object that is already active is left alone, so a second call adds no second pause.
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
}

void Popup::Close() {
  if (GameManager* gm = GameManager::Instance()) gm->SetUITouchCount(30);
  // Closing every kind at once (CloseAllPopup) must not sound once per popup that was not open.
  const bool wasOpen = gameObject()->activeSelf();
  if (wasOpen) gameObject()->SetActive(false);
  if (wasOpen && kind_ != PopupKind::PopupLoading) PlaySfx("close");
}

bool Popup::IsOpen() const { return gameObject()->activeSelf(); }

void Popup::CloseAfterTwoFrames() { StartCoroutine(CloseRoutine()); }

engine::Routine Popup::CloseRoutine() {
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  // Goes round Close(), so this way of hiding plays no sound and leaves the touch count alone.
  gameObject()->SetActive(false);
}

// ------------------------------------------------------------------ quit confirmation

void PopupClose::OnEnable() {
  Popup::OnEnable();
  if (yesButton) buttons_ += yesButton->onClick().Subscribe<&PopupClose::OnYes>(this);
  if (noButton) buttons_ += noButton->onClick().Subscribe<&PopupClose::OnNo>(this);
}

void PopupClose::OnDisable() {
  // Enabling subscribes again, so without this a reopened popup would answer one click twice.
  buttons_.Clear();
  Popup::OnDisable();
}

void PopupClose::OnYes() {
  engine::Engine* e = engine::Engine::Current();
  e->SendApplicationQuit();  // the controller saves the board
  e->RequestQuit();
}

// An empty slot still uses up its number: in a list of A, null, B, the last gets kind 2.
void PopupContainer::AssignKinds() {
  for (size_t i = 0; i < popupList_.size(); ++i)
    if (popupList_[i]) popupList_[i]->SetKind(static_cast<PopupKind>(i));
}

// ------------------------------------------------------------------ manager

void PopupManager::Awake() {
  // An instance that fails the claim stops here and never listens for scene loads.
  if (!engine::ClaimSingleInstance(this, instance_)) return;
  sceneLoaded_ = engine::Engine::Current()->sceneLoaded().Subscribe<&PopupManager::OnSceneLoaded>(this);
  container_ = engine::Engine::Current()->FindObjectOfType<PopupContainer>(true);
}

void PopupManager::OnDestroy() {
  sceneLoaded_.Reset();
  engine::ReleaseSingleInstance(this, instance_);
}

void PopupManager::OnSceneLoaded(engine::Scene*) {
  container_ = engine::Engine::Current()->FindObjectOfType<PopupContainer>(true);
}

// Null when there is no container, the kind lies past the list or its slot is empty; callers must
// test for it.
Popup* PopupManager::GetPopup(PopupKind kind) const {
  if (!container_) return nullptr;
  auto i = static_cast<size_t>(kind);
  auto& list = container_->PopupList();
  return i < list.size() ? list[i] : nullptr;
}

Popup* PopupManager::OpenPopup(PopupKind kind) {
  Popup* p = GetPopup(kind);
  if (p) p->Open();
  return p;
}

void PopupManager::ClosePopup(PopupKind kind) {
  if (Popup* p = GetPopup(kind)) p->Close();
}

void PopupManager::CloseAllPopup() {
  for (int k = 0; k < static_cast<int>(PopupKind::End); ++k)
    if (k != static_cast<int>(PopupKind::PopupLoading)) ClosePopup(static_cast<PopupKind>(k));
}

bool PopupManager::IsOpenPopup(PopupKind kind) const {
  Popup* p = GetPopup(kind);
  return p && p->IsOpen();
}

// Static, so it can be asked before a manager exists. The loading popup counts here, although
// CloseAllPopup() leaves it open.
bool PopupManager::IsAnyPopupOpen() {
  if (!instance_) return false;
  for (int k = 0; k < static_cast<int>(PopupKind::End); ++k)
    if (instance_->IsOpenPopup(static_cast<PopupKind>(k))) return true;
  return false;
}

}  // namespace zumbly
