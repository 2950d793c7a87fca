/*
 * Prepares the process-wide state and the input backend, builds the scene in one scope, then runs
 * it in frames of 1/60 s. Tap and TapWorld turn their target into a screen point and hand it to
 * TapScreen, which moves the finger the engine reads.
 */
#include "support/ingame_fixture.h"

#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/fruit.h"

namespace zumbly::testing {

InGameFixture::InGameFixture(uint64_t seed, const std::function<void()>& alsoBuild,
                             const std::function<void()>& buildFirst) {
  engine::PlayerPrefs::SetStore(nullptr);
  assets.ResetVariables();
  engine::Screen::SetSize(1080, 1920);
  engine::Random::InitState(seed);
  engine.SetBackend(&finger);
  {
    engine::Engine::BuildScope build;
    if (buildFirst) buildFirst();
    scene = BuildInGameScene(assets);
    if (alsoBuild) alsoBuild();
  }
  gm = scene.controller;
  Frames(40);
}

InGameFixture::~InGameFixture() {
  // The finger is declared after the engine and so destroyed before it; without this the engine
  // would still point to it during its own destruction.
  engine.SetBackend(nullptr);  // the engine goes next, then `resetLast` resets the process
}

void InGameFixture::Frames(int n) {
  for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
}

Fruit* InGameFixture::PieceOfKind(FruitKind kind) const {
  for (Fruit* p : Fruit::ActivatedFruits())
    if (p != gm->CurrentFruit() && p->Kind() == kind) return p;
  return nullptr;
}

void InGameFixture::TapScreen(engine::Vector2 at) {
  finger.pos = at;
  finger.down = true;
  // The press needs a frame of its own: raised again before a frame ran, the finger would never be
  // seen down.
  Frames(1);
  finger.down = false;
  Frames(1);
}

void InGameFixture::Tap(const engine::Button* b) {
  engine::Vector3 at = b->GetComponent<engine::RectTransform>()->ScreenPosition();
  TapScreen({at.x, at.y});
}

void InGameFixture::TapWorld(engine::Vector3 world) {
  engine::Vector3 at = gm->mainCamera->WorldToScreenPoint(world);
  TapScreen({at.x, at.y});
}

void BuildQuickHouseAds(HouseAdFill fill) {
  AdOptions o;
  o.fill = fill;
  o.times.latency = 0.1f;
  o.times.rewardedCountdown = 0.5f;
  o.autoClose = true;
  BuildAdManager(o);
}

}  // namespace zumbly::testing
