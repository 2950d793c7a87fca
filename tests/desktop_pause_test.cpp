// Leaving the window pauses the board; coming back shows the settings popup as the pause screen
// when there is one, or goes on; Escape and P pause and resume by hand.
#include <gtest/gtest.h>

#include <vector>

#include "content/desktop_pause.h"
#include "engine/time.h"
#include "game/fruit.h"
#include "support/ingame_fixture.h"
#include "ui/popup.h"

using namespace zumbly;
using zumbly::testing::InGameFixture;

namespace {
DesktopPause* g_pause = nullptr;
void AddPause() { g_pause = engine::GameObject::Create("Pause")->AddComponent<DesktopPause>(); }

Popup* AddSettingsPopup() {
  engine::GameObject* root = engine::GameObject::Create("Popups");
  auto* container = root->AddComponent<PopupContainer>();
  engine::GameObject* p = engine::GameObject::Create("PopupSettings", root->transform(), false);
  container->PopupList().push_back(p->AddComponent<Popup>());
  container->AssignKinds();
  if (!PopupManager::Instance()) engine::GameObject::Create("PopupManager")->AddComponent<PopupManager>();
  PopupManager::Instance()->SetContainer(container);
  return container->PopupList()[0];
}

// The held piece, let go: something that moves while the board runs.
float FallingY(InGameFixture& s) {
  for (Fruit* f : Fruit::ActivatedFruits())
    if (f != s.gm->CurrentFruit()) return f->transform()->position().y;
  return 0;
}
}  // namespace

TEST(DesktopPause, AwayStopsTheBoardAndComingBackGoesOnWithoutAPauseScreen) {
  InGameFixture s(5, AddPause);
  s.finger.pos = {540, 1500};  // a piece is dropped and falls
  s.finger.down = true;
  s.Frames(3);
  s.finger.down = false;
  s.Frames(5);
  float y0 = FallingY(s);
  s.engine.SendApplicationPause(true);  // minimised, or another window took the focus
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
  s.Frames(30);
  EXPECT_FLOAT_EQ(FallingY(s), y0) << "the piece stands still while the player is away";
  s.engine.SendApplicationPause(false);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  s.Frames(10);
  EXPECT_LT(FallingY(s), y0);
  EXPECT_EQ(s.gm->pauseCount(), 0);
}

TEST(DesktopPause, ComingBackShowsTheSettingsPopupAsThePauseScreen) {
  InGameFixture s(5, AddPause);
  Popup* settings = AddSettingsPopup();
  s.engine.SendApplicationPause(true);
  EXPECT_FALSE(settings->IsOpen());
  s.engine.SendApplicationPause(false);
  EXPECT_TRUE(settings->IsOpen());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f) << "the board waits under the pause screen";
  EXPECT_EQ(s.gm->pauseCount(), 1);
  g_pause->TogglePause();  // Escape again: the pause screen goes and the game goes on
  EXPECT_FALSE(settings->IsOpen());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_EQ(s.gm->pauseCount(), 0);

  g_pause->TogglePause();  // Escape or P: the pause screen
  EXPECT_TRUE(settings->IsOpen());
  settings->Close();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST(DesktopPause, KeysPauseAndResumeAndAPauseByHandOutlastsATripAway) {
  InGameFixture s(5, AddPause);
  g_pause->TogglePause();
  EXPECT_TRUE(g_pause->holding());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
  s.engine.SendApplicationPause(true);
  s.engine.SendApplicationPause(false);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f) << "paused by the player: still paused on return";
  g_pause->TogglePause();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_EQ(s.gm->pauseCount(), 0);
}
