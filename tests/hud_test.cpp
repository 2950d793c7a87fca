// The heads-up display over a real board scene: its labels follow the score, the next piece
// pops in, a skin change redraws the ring, taps on its buttons sound; the camera fits the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/autoplay_bot.h"
#include "content/hud_content.h"
#include "content/ingame_scene.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/in_game.h"
#include "game/in_game_camera_scaler.h"
#include "game/sfx.h"
#include "presentation/tween.h"
#include "support/ingame_fixture.h"

using namespace zumbly;

namespace {
// The HUD is built inside the fixture's scene build, so it is held by a base made before it.
struct HudHolder {
  Hud hud;
};

struct HudScene : HudHolder, zumbly::testing::InGameFixture {
  InGameScene& board = scene;

  HudScene() : InGameFixture(5, [this] { hud = BuildHud(assets, SpriteLibrary::Shared()); }) {}
  const FruitSkinData& Art(int kind, int skin) const { return assets.fruitSettings.data[kind].Skins[skin]; }
};
}  // namespace

TEST(Hud, BestScoreGrowsOnlyFromANumberBelowTheScore) {
  struct Case {
    const char* best;
    int score;
    const char* expected;
  } cases[] = {
      {"100", 250, "250"},    // passed: follows the score
      {"900", 250, "900"},    // not reached: stays
      {"250", 250, "250"},    // equal: stays
      {"---", 250, "---"},    // not a number: left as it is
      {"12a", 250, "12a"},
      {"", 250, ""},
      {"1e3", 5000, "1e3"},
  };
  HudScene s;
  for (const Case& c : cases) {
    s.hud.maxScoreText->SetText(c.best);
    s.assets.score.SetValue(c.score);
    EXPECT_EQ(s.hud.scoreText->text, std::to_string(c.score));
    EXPECT_EQ(s.hud.maxScoreText->text, c.expected) << "best label " << c.best;
    s.assets.score.SetValue(0);
  }
}

TEST(Hud, StartsFromTheRecordAndFollowsItsEvents) {
  HudScene s;
  EXPECT_EQ(s.hud.scoreText->text, "0");
  EXPECT_EQ(s.hud.maxScoreText->text, "0");
  s.assets.cloudData.MaxScore = 1520;
  s.assets.cloudData.OnLoaded().Invoke();
  EXPECT_EQ(s.hud.maxScoreText->text, "1520");
  s.assets.cloudData.OnMaxscoreChanged().Invoke(1700);
  EXPECT_EQ(s.hud.maxScoreText->text, "1700");
}

TEST(Hud, NextPieceShowsItsKindAndPopsIn) {
  HudScene s;
  const float popFrames = s.gm->ReloadCooldown() * 0.25f * 60.0f;  // half the cooldown at twice the frame time
  for (FruitKind k : {FruitKind::Three, FruitKind::Five, FruitKind::One}) {
    s.gm->SetNextFruit(k);
    const int i = static_cast<int>(k);
    EXPECT_EQ(s.hud.inGame->currentFruit(), i);
    EXPECT_EQ(s.hud.next->sprite, s.Art(i, 0).Sprite);
    EXPECT_EQ(s.hud.face->sprite, s.Art(i, 0).Animation01);
    EXPECT_EQ(s.hud.next->transform()->localScale().x, 0.0f);
    s.Frames(2);
    float mid = s.hud.next->transform()->localScale().x;
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    s.Frames(static_cast<int>(popFrames));
    EXPECT_FLOAT_EQ(s.hud.next->transform()->localScale().x, 1.0f);
  }
  // Skin 0: the face sits at the kind's offset, scaled from the ring picture to the next frame.
  const FruitDisplay& d = s.hud.inGame->displays[0];
  float ratio = s.hud.next->rectTransform()->sizeDelta.x / d.ImageTarget->rectTransform()->sizeDelta.x;
  engine::Vector2 at = s.hud.face->rectTransform()->anchoredPosition;
  EXPECT_FLOAT_EQ(at.x, InGame::ZUMBLY_POS[0].x * ratio);
  EXPECT_FLOAT_EQ(at.y, InGame::ZUMBLY_POS[0].y * ratio);
}

TEST(Hud, SkinChangeRedrawsTheRingAndTheNextPiece) {
  HudScene s;
  const auto& displays = s.hud.inGame->displays;
  ASSERT_EQ(displays.size(), static_cast<size_t>(kPieceKindCount));
  s.assets.currentSkin.SetValue(3);
  for (int i = 0; i < kPieceKindCount; ++i) {
    EXPECT_EQ(displays[i].ImageTarget->sprite, s.Art(i, 3).Sprite) << "kind " << i;
    EXPECT_EQ(displays[i].FaceTarget->sprite, s.Art(i, 3).Animation01);
    // Other skins draw the face in the body's frame.
    EXPECT_EQ(displays[i].FaceTarget->rectTransform()->sizeDelta.x, displays[i].ImageTarget->rectTransform()->sizeDelta.x);
    EXPECT_EQ(displays[i].FaceTarget->rectTransform()->anchoredPosition.x, 0.0f);
  }
  EXPECT_EQ(s.hud.next->sprite, s.Art(s.hud.inGame->currentFruit(), 3).Sprite);

  s.assets.currentSkin.SetValue(0);
  for (int i = 0; i < kPieceKindCount; ++i) {
    EXPECT_EQ(displays[i].ImageTarget->sprite, s.Art(i, 0).Sprite);
    EXPECT_EQ(displays[i].FaceTarget->rectTransform()->anchoredPosition.y, InGame::ZUMBLY_POS[i].y);
  }
}

TEST(Hud, ButtonTapsSoundAndTheShopHidesItsRedDot) {
  HudScene s;
  InGame* g = s.hud.inGame;
  ClearRequestedSfx();
  for (engine::Button* b : {g->settingsButton, g->rankingButton, g->skinShopButton}) {
    s.Tap(b);
    EXPECT_EQ(std::count(RequestedSfx().begin(), RequestedSfx().end(), "ingameButton"), 1) << b->gameObject()->name();
    ClearRequestedSfx();
  }

  // A coin arriving shows the badge and pulses the button; opening the shop clears it.
  g->Tween();
  EXPECT_TRUE(g->redDot->activeSelf());
  EXPECT_TRUE(g->tween->scaling());
  s.Frames(3);
  EXPECT_GT(g->shopButton->transform()->localScale().x, 1.0f);
  s.Tap(g->shopButton);
  EXPECT_FALSE(g->redDot->activeSelf());
  EXPECT_EQ(std::count(RequestedSfx().begin(), RequestedSfx().end(), "ingameButton"), 1);
  EXPECT_EQ(g->debugButton->gameObject()->activeSelf(), kDebugBuild);
}

TEST(Hud, HangerLightSwingsBetweenItsTwoSizes) {
  HudScene s;
  float lo = 10, hi = 0;
  for (int i = 0; i < 240; ++i) {
    s.Frames(1);
    float v = s.hud.inGame->hangerLight->localScale().x;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(lo, 1.1f, 0.02f);
  EXPECT_NEAR(hi, 1.3f, 0.02f);
}

TEST(InGameCameraScaler, KeepsTheMinimumOn916AndGrowsOnTallerScreens) {
  struct Case {
    engine::Vector2 screen;
    float expected;
  } cases[] = {
      {{1080, 1920}, 8.0f},
      {{540, 960}, 8.0f},
      {{1080, 2400}, 8.0f * 2400 * 0.5625f / 1080},  // 9:20 shows more above and below
      {{1920, 1080}, 8.0f},                          // wider than tall: never below the minimum
      {{1080, 1500}, 8.0f},                          // squatter than 9:16: never below the minimum
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(InGameCameraScaler::CameraSize(8.0f, c.screen), c.expected);
}

TEST(InGameCameraScaler, FollowsTheScreenSizeEvent) {
  GameEventVector2 sizeChanged;
  engine::Engine engine;
  engine::Screen::SetSize(1080, 1920);
  engine::Camera* cam = nullptr;
  InGameCameraScaler* scaler = nullptr;
  {
    engine::Engine::BuildScope build;
    engine::GameObject* g = engine::GameObject::Create("Camera");
    cam = g->AddComponent<engine::Camera>();
    scaler = g->AddComponent<InGameCameraScaler>();
    scaler->m_IngameCam = cam;
    scaler->m_MinSize = 6.0f;
    scaler->screenSizeChangedEvent = &sizeChanged;
  }
  engine.Frame(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 6.0f);
  sizeChanged.Invoke({1000, 2000});
  EXPECT_FLOAT_EQ(cam->orthographicSize, 6.0f * 2000 * 0.5625f / 1000);

  scaler->limitRatio = 0.5625f;
  scaler->additional = 2.0f;
  scaler->Scale();  // the narrower of the limit and the screen: 1000 / 2000
  EXPECT_FLOAT_EQ(scaler->transform()->localScale().x, 0.5f);
  EXPECT_FLOAT_EQ(scaler->transform()->localScale().z, 1.0f);
}
