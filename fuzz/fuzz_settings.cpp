// The settings loaded from any stored preferences: every key the game reads may hold any
// integer or text (or be absent). Loading never crashes and leaves every setting one the game
// can use: a known skin set and language, the first skin set owned.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "data/setting_manager.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "fuzz_support.h"

namespace {

using namespace zumbly;

constexpr int kSkinSets = 12;
const char* const kKeys[] = {"BGM",      "Sound", "Vibration",       "Language",       "FirstTime", "FruitSkin",
                             "Coin",     "CoinPrev", "CoinRewardCount", "CoinRewardTime", "Skin0",     "Skin1",
                             "Skin5",    "Skin11",   "Skin12",          "GameData"};

// The content's variables and one manager, made once: loading is what is fuzzed.
struct Game {
  VariableBool bgm, sound, vibration;
  VariableLanguage language;
  VariableInt firstTime, fruitSkin, coin, coinPrev, rewardCount;
  VariableLong rewardTime;
  VariableBool skins[kSkinSets];
  engine::Engine engine;
  SettingManager* manager = nullptr;

  Game() {
    SettingVariables v{&bgm, &sound, &vibration, &language, &firstTime, &fruitSkin, &coin, &coinPrev, &rewardCount,
                       &rewardTime, {}};
    for (auto& s : skins) v.hasSkins.push_back(&s);
    engine::Engine::BuildScope build;
    manager = engine::GameObject::Create("SettingManager")->AddComponent<SettingManager>(v);
  }
};

Game* game = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  game = new Game();  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ClearLog();
  FuzzedDataProvider in(data, size);
  auto store = std::make_unique<engine::MemoryPrefsStore>();
  for (const char* key : kKeys) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: break;  // absent
      case 1: store->Write(key, in.ConsumeIntegral<int32_t>()); break;
      default: store->Write(key, in.ConsumeRandomLengthString(64)); break;
    }
  }
  engine::PlayerPrefs::SetStore(std::move(store));
  game->manager->Load();

  FUZZ_CHECK(game->fruitSkin.Value() >= 0 && game->fruitSkin.Value() < kSkinSets);
  const int language = static_cast<int>(game->language.Value());
  FUZZ_CHECK(language >= 0 && language < kLanguageCount);
  FUZZ_CHECK(game->skins[0].Value());
  FUZZ_CHECK(game->firstTime.Value() != 0);
  // Loading ends with one save of everything it settled on.
  FUZZ_CHECK(engine::PlayerPrefs::GetInt("FruitSkin", -1) == game->fruitSkin.Value());
  FUZZ_CHECK(engine::PlayerPrefs::GetInt("Skin0", 0) == 1);
  return 0;
}
