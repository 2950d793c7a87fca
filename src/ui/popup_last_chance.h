// The offer of a last chance when the board overflows, once a game: continue by watching a
// rewarded ad, or no thanks (the game ends). Both buttons wait a second before they take taps,
// so a finger still on the board cannot choose by accident; a light sweeps over Continue and its
// icon turns, all on unscaled time since the board is paused under the popup.
#pragma once

#include "engine/subscription.h"
#include "engine/ui.h"
#include "ui/popup.h"

namespace zumbly {

class PopupLastChance : public Popup {
 public:
  engine::Button* continueButton = nullptr;
  engine::Button* noThanksButton = nullptr;
  engine::RectTransform* lightEffect = nullptr;  // the streak across Continue
  engine::Image* continueIcon = nullptr;         // turns clockwise

  void OnEnable() override;
  void OnDisable() override;
  void OnContinue();
  void OnNoThanks();
  bool ButtonsReady() const { return buttons_.Size() > 0; }

 private:
  engine::Routine ButtonDelay();
  engine::Routine Effect();
  engine::Subscriptions buttons_;
};

}  // namespace zumbly
