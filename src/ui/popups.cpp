/*
 * Wires the buttons of the small dialogs and turns the loading ring. Buttons are subscribed when a
 * dialog is enabled and dropped when it is disabled, so a reopened dialog does not answer a press
 * twice. The alert decides nothing itself: its opener sets the text and adds handlers to its
 * events, while the network and review dialogs act on their buttons directly.
 */
#include "ui/popups.h"

#include <cmath>

#include "data/cloud_data.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/url.h"
#include "engine/time.h"
#include "game/game_manager.h"

namespace zumbly {

// ------------------------------------------------------------------ alert

void PopupAlert::SetText(const std::string& title, const std::string& text) {
  if (text1) text1->SetText(title);
  if (text2) text2->SetText(text);
}

void PopupAlert::SetNoButton(bool on) {
  if (noButton) noButton->gameObject()->SetActive(on);
  if (closeButton) closeButton->gameObject()->SetActive(!on);
}

void PopupAlert::OnEnable() {
  Popup::OnEnable();
  if (okButton) buttons_ += okButton->onClick().Subscribe<&PopupAlert::OnOk>(this);
  if (noButton) buttons_ += noButton->onClick().Subscribe<&PopupAlert::OnNo>(this);
  if (closeButton) buttons_ += closeButton->onClick().Subscribe<&PopupAlert::OnClose>(this);
}

// Each opening's handlers fire at most once and never reach the next opening.
void PopupAlert::OnDisable() {
  buttons_.Clear();
  onYesButtonClick_.RemoveAllListeners();
  onNoButtonClick_.RemoveAllListeners();
  onCloseButtonClick_.RemoveAllListeners();
  Popup::OnDisable();
}

// The handlers run before Close, because disabling the alert empties its events. No and Close keep
// the same order.
void PopupAlert::OnOk() {
  onYesButtonClick_.Invoke();
  Close();
}

void PopupAlert::OnNo() {
  onNoButtonClick_.Invoke();
  Close();
}

void PopupAlert::OnClose() {
  onCloseButtonClick_.Invoke();
  Close();
}

// ------------------------------------------------------------------ loading

void PopupLoading::OnEnable() {
  // Raises OnOpen itself in place of calling Popup::OnEnable; OnDisable does the same with
  // OnClose.
  OnOpen().Invoke();
  if (ring) StartCoroutine(Spin());
}

void PopupLoading::OnDisable() {
  StopAllCoroutines();
  OnClose().Invoke();
}

engine::Routine PopupLoading::Spin() {
  for (;;) {
    // Clockwise, as a loading ring turns.
    float z = -static_cast<float>(std::fmod(engine::Time::unscaledTime() * speed, 360.0));
    // The angle follows the clock: at 270 degrees a second, two seconds give 540, which wraps to
    // 180 and is negated to -180.
    ring->transform()->SetLocalEulerAngles({0, 0, z});
    co_await engine::NextFrame{};
  }
}

// ------------------------------------------------------------------ network status

void PopupNetworkStatus::SetMode(int num) {
  mode = num;
  if (num == 0) {
    if (text1) text1->gameObject()->SetActive(true);
    if (text2) text2->gameObject()->SetActive(false);
  } else if (num == 1) {
    if (text1) text1->gameObject()->SetActive(false);
    if (text2) text2->gameObject()->SetActive(true);
  }
}

void PopupNetworkStatus::OnEnable() {
  Popup::OnEnable();
  // Each opening starts in mode 0, so SetMode(1) has to come after the opening; an earlier call
  // would be overwritten here.
  mode = 0;
  if (okButton) buttons_ += okButton->onClick().Subscribe<&PopupNetworkStatus::OnOk>(this);
}

void PopupNetworkStatus::OnDisable() {
  buttons_.Clear();
  Popup::OnDisable();
}

void PopupNetworkStatus::OnOk() {
  // A mode other than 0 or 1 does nothing and leaves the dialog open.
  if (mode == 0) {
    if (GameManager* gm = GameManager::Instance()) gm->ResetGame(false);
    Close();
  } else if (mode == 1) {
    engine::Engine* e = engine::Engine::Current();
    e->SendApplicationQuit();
    e->RequestQuit();
  }
}

// ------------------------------------------------------------------ review

void PopupReview::OnEnable() {
  Popup::OnEnable();
  if (laterButton) buttons_ += laterButton->onClick().Subscribe<&PopupReview::OnLater>(this);
  if (evaluateButton) buttons_ += evaluateButton->onClick().Subscribe<&PopupReview::OnEvaluate>(this);
}

void PopupReview::OnDisable() {
  buttons_.Clear();
  Popup::OnDisable();
}

void PopupReview::OnLater() { Close(); }

void PopupReview::OnEvaluate() {
  if (!storeUrl.empty()) engine::OpenURL(storeUrl);
  // Pressing Evaluate is what sets the Review flag and saves it; Later closes without touching the
  // record.
  if (cloudData) {
    cloudData->Review = true;
    cloudData->Save();
  }
  Close();
}

}  // namespace zumbly
