/*
 * Runs the opening scene as a coroutine that hides the logo, waits, shows it and then loads the
 * game scene.
 */
#include "ui/splash.h"

#include "engine/engine.h"
#include "ui/scene_controller.h"

namespace zumbly {

void Splash::Awake() {
  engine::Screen::SetFullScreen(false);
  const int w = engine::Screen::width(), h = engine::Screen::height();
  // Integer division: at width 1080, a height of 3239 gives 2 and 3240 gives 3; the w test keeps
  // zero out.
  if (w > 0 && h / w >= 3)
    if (engine::Camera* cam = engine::Camera::main()) cam->orthographicSize = 5.5f;
}

void Splash::Start() { StartCoroutine(ShowLogo()); }

engine::Routine Splash::ShowLogo() {
  if (companyLogo) companyLogo->SetEnabled(false);
  co_await engine::Seconds{0.9f};
  if (companyLogo) companyLogo->SetEnabled(true);
  co_await engine::Seconds{0.1f};
  // The logo stays up until the game scene replaces this one.
  if (SceneController* sc = SceneController::Instance()) sc->LoadScene(kInGameScene);
  else engine::Engine::Current()->LoadSceneAsync(kInGameScene);
}

}  // namespace zumbly
