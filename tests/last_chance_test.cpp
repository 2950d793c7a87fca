// The last chance on the real board, headless: the popup's first second, the rewarded ad of the
// house network, the tap that picks a piece (and the tap on empty space that does not), the
// fresh One in its place, a failed ad, and the second overflow of a game.
#include <gtest/gtest.h>

#include "content/ad_content.h"
#include "content/headless_game.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/time.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "presentation/timeline.h"
#include "services/ad_manager.h"
#include "support/ingame_fixture.h"
#include "ui/popup.h"
#include "ui/popup_last_chance.h"

namespace zumbly {
namespace {

struct LastChanceBoard {
  HeadlessPopups popups;
  testing::InGameFixture f;

  explicit LastChanceBoard(HouseAdFill fill)
      : f(3, [this, fill] {
          engine::GameObject::Create("PopupManager")->AddComponent<PopupManager>();
          popups = BuildHeadlessPopups();
          testing::BuildQuickHouseAds(fill);
        }) {}

  void Seconds(float s) { f.Seconds(s); }
  void Tap(engine::Vector3 world) { f.TapWorld(world); }
  Fruit* Piece(FruitKind kind, float x, float y) { return f.gm->CreateFruit(kind, {x, y, 0}, {0, 0, 0}); }
  // Loses the game, waits out the popup's second and says yes.
  void Continue() {
    f.gm->LoseGame();
    ASSERT_TRUE(popups.lastChance->IsOpen());
    popups.lastChance->continueButton->Press();  // within the first second: nothing
    f.Frames(2);
    EXPECT_TRUE(popups.lastChance->IsOpen());
    EXPECT_FALSE(popups.lastChance->continueButton->interactable);
    Seconds(1.1f);
    ASSERT_TRUE(popups.lastChance->ButtonsReady());
    popups.lastChance->continueButton->Press();
    f.Frames(1);
    EXPECT_FALSE(popups.lastChance->IsOpen());
  }
};

TEST(LastChance, TakenTheTappedPieceBecomesAFreshOneAndTheGameGoesOn) {
  LastChanceBoard b(HouseAdFill::Fill);
  Fruit* big = b.Piece(FruitKind::Six, 0.5f, -3.0f);
  b.f.Frames(30);
  const engine::Vector3 where = big->transform()->localPosition();
  b.Continue();
  EXPECT_TRUE(b.f.gm->IsLastChanceUsed());
  EXPECT_TRUE(b.f.gm->LastChanceSequenceFlag());
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  // The ad: a second's wait, the card, its countdown, closed.
  for (int i = 0; i < 300 && !b.f.gm->DuringLastChance(); ++i) b.f.Frames(1);
  ASSERT_TRUE(b.f.gm->DuringLastChance());
  // A tap on empty space keeps waiting.
  b.Tap({-2.5f, 3.5f, 0});
  EXPECT_TRUE(b.f.gm->DuringLastChance());
  b.Tap(big->transform()->position());
  EXPECT_FALSE(b.f.gm->DuringLastChance());
  b.Seconds(2.0f);
  EXPECT_FALSE(big->isActiveAndEnabled());  // back in the pool
  Fruit* one = b.f.gm->degenratedFruit;
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Kind(), FruitKind::One);
  EXPECT_TRUE(one->isActiveAndEnabled());
  EXPECT_NEAR(one->transform()->localPosition().x, where.x, 0.6f);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);  // play resumes
  EXPECT_FALSE(b.f.gm->LastChanceSequenceFlag());
  // A second overflow goes straight to the end of the game.
  b.f.gm->LoseGame();
  EXPECT_FALSE(b.popups.lastChance->IsOpen());
  EXPECT_TRUE(b.f.gm->gameoverTimeline->playing());
}

TEST(LastChance, AFailedAdResumesUsesTheChanceAndSaysSo) {
  LastChanceBoard b(HouseAdFill::Empty);
  b.Piece(FruitKind::Four, 0, -3.0f);
  b.f.Frames(10);
  b.Continue();
  b.Seconds(1.2f);
  EXPECT_TRUE(b.f.gm->IsLastChanceUsed());
  EXPECT_FALSE(b.f.gm->LastChanceSequenceFlag());
  EXPECT_FALSE(b.f.gm->DuringLastChance());
  EXPECT_TRUE(b.popups.networkStatus->IsOpen());
  b.popups.networkStatus->Close();
  b.f.Frames(1);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST(LastChance, NoThanksEndsTheGameAndClosingEarlyLeavesTheButtonsAsleep) {
  LastChanceBoard b(HouseAdFill::Fill);
  b.f.gm->LoseGame();
  b.f.Frames(20);
  b.popups.lastChance->Close();  // closed within the second
  b.Seconds(1.5f);
  EXPECT_FALSE(b.popups.lastChance->continueButton->interactable);
  EXPECT_FALSE(b.popups.lastChance->ButtonsReady());
  b.f.gm->LoseGame();  // opened again: the delay runs afresh
  b.Seconds(1.1f);
  ASSERT_TRUE(b.popups.lastChance->ButtonsReady());
  b.popups.lastChance->noThanksButton->Press();
  b.f.Frames(1);
  EXPECT_FALSE(b.popups.lastChance->IsOpen());
  EXPECT_TRUE(b.f.gm->gameoverTimeline->playing());
  EXPECT_FALSE(b.f.gm->IsLastChanceUsed());
}

}  // namespace
}  // namespace zumbly
