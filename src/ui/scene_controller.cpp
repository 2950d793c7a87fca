#include "ui/scene_controller.h"

#include "engine/engine.h"

namespace zumbly {

SceneController* SceneController::instance_ = nullptr;

void SceneController::Awake() {
  // Every scene that holds a controller brings a fresh copy; the first one stays.
  if (!engine::ClaimSingleInstance(this, instance_)) return;
  engine::Engine::Current()->sceneLoaded().AddListener(
      engine::Callback<engine::Scene*>::Of<&SceneController::OnSceneLoaded>(this));
  subscribed_ = true;
}

void SceneController::OnDestroy() {
  if (subscribed_)
    if (engine::Engine* e = engine::Engine::Current())
      e->sceneLoaded().RemoveListener(engine::Callback<engine::Scene*>::Of<&SceneController::OnSceneLoaded>(this));
  subscribed_ = false;
  engine::ReleaseSingleInstance(this, instance_);
}

void SceneController::LoadScene(const std::string& sceneName) { engine::Engine::Current()->LoadSceneAsync(sceneName); }

void SceneController::OnSceneLoaded(engine::Scene* scene) {
  if (scene) currentSceneName_ = scene->name();
}

}  // namespace zumbly
