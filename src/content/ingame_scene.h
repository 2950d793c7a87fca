// The in-game scene, assembled from everything the board is made of: camera, box, drop line and
// side markers, the deadline areas, the pool, the controller and its game-over sequence. The
// desktop game dresses it further (art, HUD); the headless game plays it as it is.
#pragma once

#include <memory>

#include "content/board_content.h"
#include "data/cloud_data.h"
#include "data/setting_manager.h"
#include "services/leaderboard.h"
#include "text/language.h"

namespace zumbly {

class GameManager;
class Deadline;
class WarningLine;

struct ServiceOptions {
  std::string player;  // the local player to sign in as; empty: this machine's default player
  std::string server;  // a game server's address (checked already); empty: this machine's services only
  bool announceScores = false;  // the games the server takes are said on stderr (the headless game)
};

// Every shared asset of a run: the board's and the settings'. Create before the engine.
struct GameAssets : BoardAssets {
  ServiceOptions services;  // how the game services sign in (set before BuildServices)
  VariableBool bgm{true};
  VariableBool sound{true};
  VariableLanguage language{Language::English};
  VariableInt firstTimeConnection;
  VariableInt coinRewardCount{3};
  VariableLong coinRewardTime;
  VariableString playerName;  // chosen in the settings; empty: the machine's user name
  CloudData cloudData;
  // The game services' snapshots and refresh countdowns, shared by the facade and the rankings.
  LeaderboardInfo dailyLeaderboard, allTimeLeaderboard, myDailyLeaderboard, myAllTimeLeaderboard;
  VariableString dailyRefreshTimeText, allTimeRefreshTimeText;
  VariableString dailyRemainTimeText;  // what is left of the UTC day, while the rankings are open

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

// Long-lived services (settings, audio, popups, game services) made once and kept across scene
// loads. The game services sign in on the first frame, on "services.db" in the stored
// preferences' folder (in memory while they are), and first read the player record's local copy.
void BuildServices(GameAssets& assets);
// The board scene's content, in the current scene.
InGameScene BuildInGameScene(GameAssets& assets, const InGameLayout& layout = {});

}  // namespace zumbly
