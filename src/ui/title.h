// A title screen: fits its pictures to the screen and starts the game on a press.
#pragma once

#include "engine/object.h"
#include "engine/ui.h"

namespace zumbly {

class Title : public engine::Component {
 public:
  engine::Image* titleImage = nullptr;
  engine::Image* backgroundImage = nullptr;
  engine::Button* startButton = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  void OnClick();

 private:
  engine::Subscription click_;
};

}  // namespace zumbly
