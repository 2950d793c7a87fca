// The player's settings and local counters: held in shared variable assets, mirrored into the
// stored preferences. Loaded once at start-up; every real change of a watched variable rewrites
// every key and flushes, so the store never holds a half-updated set.
#pragma once

#include <vector>

#include "data/variable.h"
#include "engine/callback.h"
#include "engine/object.h"
#include "text/language.h"

namespace zumbly {

// The shared assets the manager mirrors. The content owns them; screens, the shop and the audio
// set them directly, and the manager only listens and stores.
struct SettingVariables {
  VariableBool* bgm = nullptr;
  VariableBool* sound = nullptr;
  VariableBool* vibration = nullptr;
  VariableLanguage* language = nullptr;
  VariableInt* firstTimeConnection = nullptr;
  VariableInt* fruitSkin = nullptr;
  VariableInt* coin = nullptr;
  VariableInt* coinPrev = nullptr;
  VariableInt* coinRewardCount = nullptr;
  // Local time, in 100-nanosecond ticks since 1 January of year 1, when the reward window began.
  VariableLong* coinRewardTime = nullptr;
  // One owned flag per skin set; index = skin set.
  std::vector<VariableBool*> hasSkins;
  // The name the player chose for the game services; empty until they choose one (the services
  // then use this machine's user name). May be null where no name is kept.
  VariableString* playerName = nullptr;
  // Optional: a ColorVision value and the reduced-motion switch.
  VariableInt* colorVision = nullptr;
  VariableBool* reducedMotion = nullptr;
};

class SettingManager : public engine::Component {
 public:
  explicit SettingManager(const SettingVariables& variables);

  static SettingManager* Instance() { return instance_; }
  const VariableInt& FirstTimeConnection() const { return *firstTimeConnection_; }
  engine::Event<>& OnFirstLoadCompleted() { return onFirstLoadCompleted_; }

  // Called once by the platform facade when it first becomes active, before sign-in.
  void Load();
  // Writes every key and flushes; skipped while loading.
  void Save();
  // Resets the stored settings (debug tools); the variables keep their values, and the reward
  // counter, the reward time, the first skin and the saved board are left alone.
  void Clear();

  // Every change handler only saves: one full rewrite keeps all keys consistent.
  void OnBGMChanged() { Save(); }
  void OnSoundChanged() { Save(); }
  void OnVibrationChanged() { Save(); }
  void OnLanguageChanged() { Save(); }
  void OnFirstTimeConnectionChanged() { Save(); }
  void OnCoinChanged() { Save(); }
  void OnPlayerNameChanged() { Save(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Subscribe();  // while enabled; the handles end them when disabled

  static SettingManager* instance_;
  VariableBool* bgm_;
  VariableBool* sound_;
  VariableBool* vibration_;
  VariableLanguage* language_;
  VariableInt* firstTimeConnection_;
  VariableInt* fruitSkin_;
  VariableInt* coin_;
  VariableInt* coinPrev_;
  VariableInt* coinRewardCount_;
  VariableLong* coinRewardTime_;
  std::vector<VariableBool*> hasSkins_;
  VariableString* playerName_;
  VariableInt* colorVision_;
  VariableBool* reducedMotion_;
  engine::Event<> onFirstLoadCompleted_;
  // Counts as loading from creation on: a change seen before the first Load would otherwise
  // write the editor values over everything the player has stored.
  bool isLoading_ = true;
  engine::Subscriptions subscriptions_;
};

}  // namespace zumbly
