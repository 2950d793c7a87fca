// The board scene's heads-up display: score, best score, the next piece, the ring of evolution
// (one picture per kind), a swinging hanger light and the buttons to the shop, the ranking, the
// settings and the skin shop. FruitImage shows one kind's picture in any interface.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/variable.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/fruit_settings.h"
#include "tables/google_sheet_table.h"

namespace zumbly {

class CloudData;
class GameManager;
class TweenUI;

// True in builds made for debugging; the debug button is shown only there.
#ifdef NDEBUG
inline constexpr bool kDebugBuild = false;
#else
inline constexpr bool kDebugBuild = true;
#endif

// One picture of the ring of evolution: a body and the face over it.
struct FruitDisplay {
  engine::Image* ImageTarget = nullptr;
  engine::Image* FaceTarget = nullptr;
};

class InGame : public engine::Component {
 public:
  // Where a skin-0 face sits on its body, in interface units of a ring picture, by kind.
  static const std::array<engine::Vector2, kPieceKindCount> ZUMBLY_POS;
  // The body width the skin-0 face sizes are measured against when the body has no art.
  static constexpr float kZumblyBodyWidth = 300.0f;

  engine::Image* next = nullptr;
  engine::Image* face = nullptr;
  engine::Text* scoreText = nullptr;
  engine::Text* maxScoreText = nullptr;
  engine::Button* shopButton = nullptr;
  engine::Button* rankingButton = nullptr;
  engine::Button* settingsButton = nullptr;
  const GoogleSheetTable* table = nullptr;
  std::string shareSubjectID;
  std::string shareUrlID;
  CloudData* cloudData = nullptr;
  engine::Button* debugButton = nullptr;
  bool showDebug = kDebugBuild;  // the debug button: debug builds, or a game started with --debug
  VariableInt* score = nullptr;
  engine::GameObject* redDot = nullptr;
  TweenUI* tween = nullptr;  // the shop button's pulse
  engine::Button* skinShopButton = nullptr;
  engine::Transform* hangerLight = nullptr;
  std::vector<FruitDisplay> displays;
  VariableInt* coin = nullptr;
  VariableInt* coinPrev = nullptr;
  engine::Text* coinText = nullptr;  // the coin counter beside the shop button

  void Start() override;
  void OnDestroy() override;

  engine::Vector3 ShopButtonPosition() const { return shopButtonPosition_; }
  // Where the shop button is now, in screen pixels (the window may have changed since Start).
  engine::Vector3 LiveShopButtonPosition() const;
  int shownCoins() const { return shownCoins_; }
  int currentFruit() const { return currentFruit_; }

  void OnSkinChanged(int skin);
  void OnScoreChanged(int value);
  void OnMaxScoreChanged(int value);
  void OnChangeNextFruit(int kind);
  void OnGameDataLoaded();
  void OnCloudDataLoaded();
  // A coin reached the shop button.
  void Tween();

  void OnClickShop();
  void OnClickSkinShop();
  void OnClickSettings();
  void OnClickRanking();
  void OnClickDebug();

  // Puts row `kind`'s pictures of `skin` on a body image and its face.
  static void DrawFruit(engine::Image* body, engine::Image* faceImage, const FruitData& row, int kind, int skin,
                        float expandRatio);

 private:
  void DrawNext();
  void DrawDisplays();
  int CurrentSkin() const;
  FruitSettings* Settings() const;
  engine::Routine PopIn();
  engine::Routine CountCoins();
  void ShowCoins(int value);
  engine::Routine SwingHanger();

  GameManager* gm_ = nullptr;  // the controller this display follows
  VariableInt* skin_ = nullptr;
  engine::Subscriptions subscriptions_;  // taken in Start, so they hold until destruction
  engine::Vector3 shopButtonPosition_{};
  int currentFruit_ = 0;
  engine::RoutineId popIn_;
  engine::RoutineId counting_;
  int shownCoins_ = 0;
};

class FruitImage : public engine::Component {
 public:
  FruitKind kind = FruitKind::One;
  VariableInt* fruitSkin = nullptr;
  const FruitSettings* settings = nullptr;  // the controller's catalogue when left empty
  void OnEnable() override;
};

}  // namespace zumbly
