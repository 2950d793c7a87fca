// The one long-lived service that starts scene loads and remembers which scene came up last.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/scene.h"
#include "engine/subscription.h"

namespace zumbly {

inline constexpr const char* kInGameScene = "InGame";

class SceneController : public engine::Component {
 public:
  static SceneController* Instance() { return instance_; }

  void Awake() override;
  void OnDestroy() override;

  // Replaces the current scene with the named one, asynchronously (at the end of the next frame).
  void LoadScene(const std::string& sceneName);
  const std::string& CurrentSceneName() const { return currentSceneName_; }
  // For a scene built in place rather than loaded (the headless game, tests): names it.
  void SetCurrentSceneName(std::string name) { currentSceneName_ = std::move(name); }

 private:
  void OnSceneLoaded(engine::Scene* scene);

  static SceneController* instance_;
  std::string currentSceneName_;
  engine::Subscription sceneLoaded_;
};

}  // namespace zumbly
