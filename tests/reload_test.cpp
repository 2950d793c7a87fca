// Loading the board scene again and again leaves no listener behind: every event the long-lived
// assets raise reaches only live components, and the lists do not grow with each load.
#include <gtest/gtest.h>

#include <vector>

#include "content/art.h"
#include "content/hud_content.h"
#include "content/ingame_scene.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/in_game_camera_scaler.h"
#include "support/ingame_fixture.h"
#include "text/localization.h"
#include "ui/scene_controller.h"

using namespace zumbly;

namespace {

struct Reloads {
  zumbly::testing::ResetProcessStateOnExit resetLast;
  GameAssets assets;
  engine::Engine engine;

  Reloads() {
    engine::PlayerPrefs::SetStore(nullptr);
    assets.ResetVariables();
    engine::Screen::SetSize(1080, 1920);
    engine.RegisterScene(kInGameScene, [this] { BuildBoard(); });
  }

  // The board as the desktop game builds it, less the art: services, board, camera scaler, HUD.
  void BuildBoard() {
    BuildServices(assets);
    if (SettingManager* s = SettingManager::Instance()) s->Load();
    assets.cloudData.LoadLocal();
    engine::Engine::BuildScope build;
    InGameScene s = BuildInGameScene(assets);
    auto* scaler = s.camera->gameObject()->AddComponent<InGameCameraScaler>();
    scaler->m_IngameCam = s.camera;
    scaler->screenSizeChangedEvent = &assets.screenSizeChanged;
    if (!Localization::Instance())
      engine::GameObject::Create("Localization")->AddComponent<Localization>()->currentLanguage = &assets.language;
    BuildHud(assets, SpriteLibrary::Shared());
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
  }

  std::vector<VariableBase*> Variables() {
    std::vector<VariableBase*> v{&assets.score, &assets.coin, &assets.coinPrev, &assets.currentSkin,
                                 &assets.vibration, &assets.bgm, &assets.sound, &assets.language,
                                 &assets.firstTimeConnection, &assets.coinRewardCount, &assets.coinRewardTime};
    for (auto& h : assets.hasSkins) v.push_back(h.get());
    return v;
  }

  // How many listeners every long-lived event holds, in a fixed order.
  std::vector<size_t> ListenerCounts() {
    std::vector<size_t> n;
    for (VariableBase* v : Variables()) n.push_back(v->OnBoxedValueChanged().ListenerCount());
    auto typed = [&](auto* var) { n.push_back(var->OnValueChanged().ListenerCount()); };
    typed(&assets.score), typed(&assets.coin), typed(&assets.coinPrev), typed(&assets.currentSkin);
    typed(&assets.vibration), typed(&assets.bgm), typed(&assets.sound), typed(&assets.language);
    typed(&assets.firstTimeConnection), typed(&assets.coinRewardCount), typed(&assets.coinRewardTime);
    for (auto& h : assets.hasSkins) typed(h.get());
    n.push_back(assets.screenSizeChanged.ListenerCount());
    n.push_back(assets.cloudData.OnLoaded().ListenerCount());
    n.push_back(assets.cloudData.OnMaxscoreChanged().ListenerCount());
    n.push_back(engine.sceneLoaded().ListenerCount());
    return n;
  }

  // Every event the assets and the record can raise, each once.
  void RaiseEverything() {
    for (VariableBase* v : Variables()) v->SetBoxedValue(v->BoxedValue());  // same value: silent
    assets.score.ForcedUpdate();
    assets.coin.ForcedUpdate();
    assets.coinPrev.ForcedUpdate();
    assets.currentSkin.ForcedUpdate();
    assets.vibration.ForcedUpdate();
    assets.bgm.ForcedUpdate();
    assets.sound.ForcedUpdate();
    assets.language.ForcedUpdate();
    assets.firstTimeConnection.ForcedUpdate();
    assets.coinRewardCount.ForcedUpdate();
    assets.coinRewardTime.ForcedUpdate();
    for (auto& h : assets.hasSkins) h->ForcedUpdate();
    assets.screenSizeChanged.Invoke({720.0f, 1280.0f});
    assets.cloudData.OnMaxscoreChanged().Invoke(assets.cloudData.MaxScore);
    assets.cloudData.Load();  // the real path: the platform answers and the record raises OnLoaded
    assets.cloudData.OnLoaded().Invoke();
  }
};

}  // namespace

TEST(SceneReload, LeavesNoListenerIntoADestroyedScene) {
  Reloads r;
  r.engine.LoadSceneNow(kInGameScene);
  r.Frames(40);  // every Start has run
  const std::vector<size_t> firstLoad = r.ListenerCounts();
  r.RaiseEverything();
  r.Frames(5);

  for (int load = 2; load <= 4; ++load) {
    SCOPED_TRACE(load);
    r.engine.LoadSceneNow(kInGameScene);
    r.Frames(40);
    EXPECT_EQ(r.ListenerCounts(), firstLoad);
    // Under AddressSanitizer a listener left by an earlier load would write into freed memory here.
    r.RaiseEverything();
    r.Frames(5);
    ASSERT_NE(GameManager::Instance(), nullptr);
  }
}
