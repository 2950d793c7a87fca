// The first scene's one job: show the studio logo for about a second, then bring up the game.
#pragma once

#include "engine/object.h"
#include "engine/render.h"

namespace zumbly {

class Splash : public engine::Component {
 public:
  engine::SpriteRenderer* companyLogo = nullptr;

  // Very tall screens (height at least three widths) get a closer camera so the logo is not lost.
  void Awake() override;
  void Start() override;

 private:
  engine::Routine ShowLogo();
};

}  // namespace zumbly
