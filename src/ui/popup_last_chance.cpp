/*
 * Runs two coroutines while the popup is enabled: one holds the buttons back and then subscribes
 * their handlers, the other loops the light and the icon. Disabling drops the subscriptions and
 * stops both, so the next opening waits its full second again. Either handler closes the popup and
 * tells the game manager the choice.
 */
#include "ui/popup_last_chance.h"

#include <algorithm>

#include "engine/time.h"
#include "game/game_manager.h"

namespace zumbly {

void PopupLastChance::OnEnable() {
  Popup::OnEnable();
  StartCoroutine(ButtonDelay());
  StartCoroutine(Effect());
}

void PopupLastChance::OnDisable() {
  buttons_.Clear();
  StopAllCoroutines();
  Popup::OnDisable();
}

engine::Routine PopupLastChance::ButtonDelay() {
  for (engine::Button* b : {continueButton, noThanksButton})
    if (b) b->interactable = false;
  float timer = 0;
  while (true) {
    co_await engine::NextFrame{};
    timer += engine::Time::unscaledDeltaTime();
    if (timer > 1.0f) break;
  }
  for (engine::Button* b : {continueButton, noThanksButton})
    if (b) b->interactable = true;
  if (continueButton) buttons_ += continueButton->onClick().Subscribe<&PopupLastChance::OnContinue>(this);
  if (noThanksButton) buttons_ += noThanksButton->onClick().Subscribe<&PopupLastChance::OnNoThanks>(this);
}

engine::Routine PopupLastChance::Effect() {
  bool lightOn = true;
  float timer = 0;
  while (true) {
    timer += engine::Time::unscaledDeltaTime();
    bool wentOff = false;
    if (lightOn) {
      if (timer > 1.0f) {
        // Pinned to 1 so the last step of the sweep lands exactly at x = 430; halfway, at 0.5, the
        // streak is at 0. The reset to 0 waits until the position is written, or the streak would
        // jump back to -430.
        timer = 1.0f;
        lightOn = false;
        wentOff = true;
      }
      if (lightEffect) {
        float t = std::clamp(timer / 1.0f, 0.0f, 1.0f);
        lightEffect->anchoredPosition = {-430.0f + 860.0f * t, 0};
      }
      if (wentOff) timer = 0;
    } else if (timer > 3.0f) {
      timer = 0;
      lightOn = true;
    }
    if (continueIcon)
      continueIcon->transform()->SetLocalEulerAngles({0, 0, static_cast<float>(engine::Time::unscaledTime()) * -50.0f});
    co_await engine::NextFrame{};
  }
}

void PopupLastChance::OnContinue() {
  if (GameManager* gm = GameManager::Instance()) gm->ActivateLastChance();
  Close();
}

void PopupLastChance::OnNoThanks() {
  Close();
  if (GameManager* gm = GameManager::Instance()) gm->GameOver();
}

}  // namespace zumbly
