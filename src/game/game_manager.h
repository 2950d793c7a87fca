// The board's controller: holds the catalogue and the score, the held and falling pieces, the
// celebrations and the coin operations. Dropping, the game's life and its saved board are in
// their own .cpp files beside this one.
#pragma once

#include <string>
#include <vector>

#include "data/game_event.h"
#include "data/variable.h"
#include "engine/object.h"
#include "game/fruit_settings.h"

namespace zumbly {

class Fruit;
class Tween;

class GameManager : public engine::Component {
 public:
  static GameManager* Instance() { return instance_; }

  // ---- content set-up (what the editor would hold)
  FruitSettings* fruitSettings = nullptr;
  VariableInt* score = nullptr;
  VariableInt* coin = nullptr;
  VariableInt* coinPrev = nullptr;
  VariableBool* vibration = nullptr;
  Tween* doge01 = nullptr;
  Tween* doge02 = nullptr;
  Tween* doge03 = nullptr;
  Tween* doge04 = nullptr;
  engine::GameObject* fanfare01 = nullptr;
  engine::GameObject* fanfare02 = nullptr;
  engine::GameObject* fanfare03 = nullptr;
  engine::GameObject* fireworks = nullptr;

  void Awake() override;
  void OnDestroy() override;

  VariableInt& Score() { return *score; }
  Fruit* FallingFruit() const { return fallingFruit_; }
  void SetFallingFruit(Fruit* f) { fallingFruit_ = f; }

  // ---- celebrations of the big merges
  void AnimateDoge01();
  void AnimateDoge02();
  void AnimateDoge03();
  void AnimateDoge04();
  void AnimateFanfare01();
  void AnimateFanfare02();
  void AnimateFanfare03();
  void AnimateFireworks();
  // Names of the celebrations played, in order, for the tests and the debug tools.
  const std::vector<std::string>& celebrations() const { return celebrations_; }

  // ---- coins
  void IncreaseCoin(int amount);
  void SetPreviousCoin();
  void CreateCoin(engine::Vector3 screenPosition);
  void CreateCoinText(engine::Vector3 screenPosition, int amount, bool unscaled, bool isAnchoredPosition,
                      bool isOverPopup);
  int coinsCreated() const { return coinsCreated_; }
  const std::vector<int>& coinTexts() const { return coinTexts_; }

  // ---- device
  void Vibrate(int milliseconds);
  const std::vector<int>& vibrations() const { return vibrations_; }

 private:
  static GameManager* instance_;
  void Celebrate(const char* name, Tween* tween);
  void Activate(const char* name, engine::GameObject* obj);

  Fruit* fallingFruit_ = nullptr;
  std::vector<std::string> celebrations_;
  std::vector<int> coinTexts_;
  std::vector<int> vibrations_;
  int coinsCreated_ = 0;
};

}  // namespace zumbly
