/*
 * Builds the splash scene and registers both scenes with the engine as callbacks, which do their
 * building when they are called. The game scene comes from the caller's builder if there is one,
 * otherwise from the services and the plain board. Both paths share the same GameAssets.
 */
#include "content/scenes.h"

#include <string>

#include "content/art.h"
#include "engine/engine.h"
#include "ui/scene_controller.h"
#include "ui/splash.h"

namespace zumbly {

EffectSprites ArtEffectSprites(const SpriteLibrary& lib) {
  EffectSprites fx;
  for (int i = 0; i < 4; ++i) fx.cloud.push_back(lib.Get("fx/cloud/" + std::to_string(i)));
  fx.particle = lib.Get("fx/particle");
  fx.particle2 = lib.Get("fx/particle2");
  fx.coin = lib.Get("ui/coin");
  return fx;
}

void BuildSplashScene(GameAssets& assets, const engine::Sprite* logo) {
  engine::Engine::BuildScope build;
  // The camera comes first: the splash adjusts it when it wakes.
  engine::GameObject* camObj = engine::GameObject::Create("Main Camera");
  camObj->transform()->SetLocalPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<engine::Camera>();
  cam->isMain = true;
  cam->backgroundColor = kSplashBackdrop;

  engine::GameObject* logoObj = engine::GameObject::Create("CompanyLogo");
  auto* sr = logoObj->AddComponent<engine::SpriteRenderer>();
  sr->sprite = logo;
  // Most of the view's width on a phone held upright (the view is 10 units high at size 5).
  if (logo && logo->sizeInUnits().x > 0) {
    // Scales by the picture's own width, so any logo ends up 4.5 units wide: one of 9 units gets
    // 0.5. Without a logo, or with one of no width, the scale stays as it was.
    float s = 4.5f / logo->sizeInUnits().x;
    logoObj->transform()->SetLocalScale({s, s, 1});
  }

  engine::GameObject* controller = engine::GameObject::Create("SceneController");
  controller->AddComponent<SceneController>();
  BuildServices(assets);

  engine::GameObject* splashObj = engine::GameObject::Create("Splash");
  splashObj->AddComponent<Splash>()->companyLogo = sr;
}

void RegisterScenes(engine::Engine& engine, GameAssets& assets, SceneSetup setup) {
  // The callbacks hold this pointer and the logo's, so both objects must outlive the registered
  // scenes.
  GameAssets* a = &assets;
  const engine::Sprite* logo = setup.logo;
  engine.RegisterScene(kSplashScene, [a, logo] { BuildSplashScene(*a, logo); });
  std::function<void()> inGame = std::move(setup.buildInGame);
  if (!inGame)
    inGame = [a] {
      // The services come first, since the settings are loaded through one of them, and the board
      // is built after that.
      BuildServices(*a);
      if (SettingManager* s = SettingManager::Instance()) s->Load();
      BuildInGameScene(*a);
    };
  engine.RegisterScene(kInGameScene, std::move(inGame));
}

}  // namespace zumbly
