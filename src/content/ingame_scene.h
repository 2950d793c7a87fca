// The in-game scene, assembled from everything the board is made of: camera, box, drop line and
// side markers, the deadline areas, the pool, the controller and its game-over sequence. The
// desktop game dresses it further (art, HUD); the headless game plays it as it is.
#pragma once

#include <memory>

#include "content/board_content.h"
#include "data/cloud_data.h"
#include "data/setting_manager.h"
#include "text/language.h"

namespace zumbly {

class GameManager;
class Deadline;
class WarningLine;

// Every shared asset of a run: the board's and the settings'. Create before the engine.
struct GameAssets : BoardAssets {
  VariableBool bgm{true};
  VariableBool sound{true};
  VariableLanguage language{Language::English};
  VariableInt firstTimeConnection;
  VariableInt coinRewardCount{3};
  VariableLong coinRewardTime;
  CloudData cloudData;

  explicit GameAssets(const PieceSpriteSource& sprites = MetadataSprites()) : BoardAssets(sprites) {}
  SettingVariables Settings();
  void ResetVariables();  // the board's and the settings' variables
};

// Layout of the board in world units.
struct InGameLayout {
  BoxLayout box;
  float dropY = 4.6f;
  float cameraSize = 8.0f;
  engine::Vector2 cameraPosition{0.0f, -0.4f};
};

struct InGameScene {
  engine::Camera* camera = nullptr;
  GameManager* controller = nullptr;
  ObjectPool* pool = nullptr;
  Deadline* deadline = nullptr;
  WarningLine* warning = nullptr;
  Box box;
  engine::GameObject* pieces = nullptr;  // the parent of every piece
};

// Long-lived services (settings, audio, popups) made once and kept across scene loads.
void BuildServices(GameAssets& assets);
// The board scene's content, in the current scene.
InGameScene BuildInGameScene(GameAssets& assets, const InGameLayout& layout = {});

}  // namespace zumbly
