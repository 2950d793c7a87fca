#include "ui/scene_controller.h"

#include "engine/engine.h"

namespace zumbly {

SceneController* SceneController::instance_ = nullptr;

void SceneController::Awake() {
  // Every scene that holds a controller brings a fresh copy; the first one stays.
  if (!engine::ClaimSingleInstance(this, instance_)) return;
  sceneLoaded_ = engine::Engine::Current()->sceneLoaded().Subscribe<&SceneController::OnSceneLoaded>(this);
}

void SceneController::OnDestroy() {
  sceneLoaded_.Reset();
  engine::ReleaseSingleInstance(this, instance_);
}

void SceneController::LoadScene(const std::string& sceneName) { engine::Engine::Current()->LoadSceneAsync(sceneName); }

void SceneController::OnSceneLoaded(engine::Scene* scene) {
  if (scene) currentSceneName_ = scene->name();
}

}  // namespace zumbly
