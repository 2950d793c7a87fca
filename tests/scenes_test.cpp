// Start-up: the splash leads into "InGame", the title's one click handler, the scene controller
// kept across loads.
#include <gtest/gtest.h>

#include "content/scenes.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "ui/scene_controller.h"
#include "ui/splash.h"
#include "ui/title.h"

using namespace zumbly;

namespace {

// Both scenes registered, with a bare game scene that only counts its loads.
struct StartUp {
  // Declared ahead of the engine, so it is destroyed after it and objects still held by the engine
  // can refer to these variables until the end.
  GameAssets assets;
  engine::Engine engine;
  engine::Sprite logo;
  int inGameLoads = 0;

  // The scene callback captures this and the setup takes the address of logo, so a StartUp has to
  // stay where it was constructed.
  StartUp() {
    engine::PlayerPrefs::SetStore(nullptr);
    assets.ResetVariables();
    logo.rect = {0, 0, 512, 256};
    SceneSetup setup;
    setup.logo = &logo;
    setup.buildInGame = [this] {
      ++inGameLoads;
      engine::GameObject::Create("Board");
    };
    RegisterScenes(engine, assets, setup);
  }
  ~StartUp() { engine::PlayerPrefs::SetStore(nullptr); }
  const std::string& SceneName() const { return engine.activeScene()->name(); }
  // Steps of a fixed sixtieth of a second, so 120 frames are two seconds of game time whatever the
  // speed of the machine.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
  }
};

}  // namespace

TEST(Splash, OnlyVeryTallScreensGetTheCloserCamera) {
  struct Case {
    int width, height;
    float cameraSize;
  };
  // The height is 3.0, 2.17, 1.78 and 1.78 times the width; only the first gets 5.5. The last two
  // share a shape at different pixel counts, and both get 5.0.
  for (Case c : {Case{1080, 3240, 5.5f}, Case{1080, 2340, 5.0f}, Case{1080, 1920, 5.0f}, Case{540, 960, 5.0f}}) {
    StartUp s;
    engine::Screen::SetSize(c.width, c.height);
    // Turned on first, so that the check for false below proves the splash switched it off. Size
    // and mode both have to be set before the load, because the camera is checked without running
    // a frame.
    engine::Screen::SetFullScreen(true);
    s.engine.LoadSceneNow(kSplashScene);
    ASSERT_NE(engine::Camera::main(), nullptr);
    EXPECT_EQ(engine::Camera::main()->orthographicSize, c.cameraSize) << c.width << "x" << c.height;
    EXPECT_FALSE(engine::Screen::fullScreen());
  }
}

TEST(Splash, ShowsTheLogoAfterAMomentAndLoadsInGameAfterAboutASecond) {
  StartUp s;
  s.engine.LoadSceneNow(kSplashScene);
  auto* logo = s.engine.activeScene()->Find("CompanyLogo")->GetComponent<engine::SpriteRenderer>();
  EXPECT_EQ(logo->sprite, &s.logo);
  s.Frames(1);
  EXPECT_FALSE(logo->enabled());
  EXPECT_EQ(SceneController::Instance()->CurrentSceneName(), kSplashScene);

  // Negative means not loaded yet. The loop stops at the first frame that ends in the game scene,
  // or gives up after two seconds with -1, which then fails the time check.
  double loadedAt = -1;
  bool logoShownBeforeLoad = false;
  for (int i = 0; i < 120 && loadedAt < 0; ++i) {
    // Sampled before each frame, so the last value kept is the logo's state just before the frame
    // that replaced the splash. The scene name is tested first because the logo belongs to the
    // splash scene and may be used only while that scene is active.
    if (s.SceneName() == kSplashScene) logoShownBeforeLoad = logo->enabled();
    s.Frames(1);
    if (s.SceneName() == kInGameScene) loadedAt = engine::Time::time();
  }
  EXPECT_TRUE(logoShownBeforeLoad);  // the logo is up until the game replaces the splash
  // The tolerance is between three and four frames of a sixtieth of a second.
  EXPECT_NEAR(loadedAt, 1.0, 0.06);
  EXPECT_EQ(s.inGameLoads, 1);
  ASSERT_NE(SceneController::Instance(), nullptr);
  EXPECT_EQ(SceneController::Instance()->CurrentSceneName(), kInGameScene);
  EXPECT_TRUE(SceneController::Instance()->gameObject()->dontDestroyOnLoad());
  // Two more seconds show that the splash does not ask for the game scene again.
  s.Frames(120);
  EXPECT_EQ(s.inGameLoads, 1);
}

TEST(SceneController, ASecondCopyDestroysItselfAndTheFirstKeepsTheName) {
  StartUp s;
  s.engine.LoadSceneNow(kSplashScene);
  SceneController* first = SceneController::Instance();
  ASSERT_NE(first, nullptr);
  s.engine.LoadSceneNow(kSplashScene);  // the splash scene holds a controller of its own
  s.Frames(1);                         // destruction waits for the end of the frame
  std::vector<SceneController*> all;
  s.engine.FindObjectsOfType(all, true);
  EXPECT_EQ(all, std::vector<SceneController*>{first});
  EXPECT_EQ(SceneController::Instance(), first);

  // The load takes two frames here: the first still ends in the splash, the second in the game
  // scene, and only then does the kept controller report the new name.
  first->LoadScene(kInGameScene);
  s.Frames(1);
  EXPECT_EQ(s.SceneName(), kSplashScene);  // asynchronous: not in the frame that asked
  s.Frames(1);
  EXPECT_EQ(s.SceneName(), kInGameScene);
  EXPECT_EQ(first->CurrentSceneName(), kInGameScene);
}

namespace {
struct TitleScreen {
  engine::Sprite titleSprite;
  Title* title = nullptr;
  engine::Button* button = nullptr;

  TitleScreen() {
    titleSprite.rect = {0, 0, 800, 200};
    // The scope stays open to the end of the constructor, so the fields assigned after
    // AddComponent<Title> are filled in before it closes.
    engine::Engine::BuildScope build;
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto image = [&](const char* name) {
      engine::GameObject* g = engine::GameObject::Create(name, canvas->transform());
      g->AddComponent<engine::RectTransform>();
      return g->AddComponent<engine::Image>();
    };
    engine::Image* titleImage = image("TitleImage");
    titleImage->sprite = &titleSprite;
    engine::Image* background = image("Background");
    button = image("StartButton")->gameObject()->AddComponent<engine::Button>();
    title = canvas->AddComponent<Title>();
    title->titleImage = titleImage;
    title->backgroundImage = background;
    title->startButton = button;
  }
};
}  // namespace

// The title picture is scaled to the screen's width with its shape kept: 800x200 at a width of
// 1080 gives a height of 200 * 1080 / 800 = 270. The background becomes a square of 2440, 100 more
// than the longer side of the screen.
TEST(Title, FitsItsPicturesAndReEnablingLeavesOneClickHandler) {
  StartUp s;
  engine::Screen::SetSize(1080, 2340);
  TitleScreen t;
  EXPECT_EQ(t.title->titleImage->rectTransform()->sizeDelta.x, 1080.0f);
  EXPECT_EQ(t.title->titleImage->rectTransform()->sizeDelta.y, 270.0f);
  EXPECT_EQ(t.title->backgroundImage->rectTransform()->sizeDelta.x, 2440.0f);
  EXPECT_EQ(t.title->backgroundImage->rectTransform()->sizeDelta.y, 2440.0f);

  // Disabling must take the handler off again; if it did not, the count would grow with each round
  // and one press would ask for several loads.
  for (int i = 0; i < 3; ++i) {
    t.title->gameObject()->SetActive(false);
    EXPECT_EQ(t.button->onClick().ListenerCount(), 0u);
    t.title->gameObject()->SetActive(true);
  }
  // The same has to hold when only the component is switched and its object stays active.
  t.title->SetEnabled(false);
  t.title->SetEnabled(true);
  EXPECT_EQ(t.button->onClick().ListenerCount(), 1u);

  t.button->Press();
  s.Frames(1);  // loaded by the end of the frame of the press
  EXPECT_EQ(s.SceneName(), kInGameScene);
  EXPECT_EQ(s.inGameLoads, 1);
  s.Frames(5);
  EXPECT_EQ(s.inGameLoads, 1);
}

TEST(Scenes, TheDefaultGameSceneBuildsTheBoardAndItsServices) {
  GameAssets assets;
  engine::Engine e;
  engine::PlayerPrefs::SetStore(nullptr);
  assets.ResetVariables();
  // No setup is passed, so this covers the game scene that RegisterScenes builds by default. 1.2
  // seconds is enough to get past the splash's wait of about one second.
  RegisterScenes(e, assets);
  e.LoadSceneNow(kSplashScene);
  e.Advance(1.2f);
  EXPECT_EQ(e.activeScene()->name(), kInGameScene);
  EXPECT_NE(e.activeScene()->Find("GameManager"), nullptr);
  EXPECT_NE(SettingManager::Instance(), nullptr);
  EXPECT_NE(SceneController::Instance(), nullptr);
}

// The size-only sprites that the default assets hand the pieces stay owned by the assets: the
// same source still returns the very sprite a piece holds, with its size intact.
TEST(Scenes, DefaultBoardAssetsKeepTheirPieceSpritesAlive) {
  GameAssets assets;
  ASSERT_TRUE(static_cast<bool>(assets.spriteSource));
  const engine::Sprite* held = assets.fruitSettings.Data()[4].Skins[1].Sprite;
  ASSERT_NE(held, nullptr);
  // The arguments run skin set first, then piece, the reverse of the lookup above:
  // Data()[4].Skins[1] matches (1, 4). Comparing addresses proves it is the same sprite and not an
  // equal copy.
  EXPECT_EQ(assets.spriteSource(1, 4, "body"), held);
  EXPECT_EQ(held->width(), 256.0f);
}
