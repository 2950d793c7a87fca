// Leaving while the last chance is under way, on the real board headless with its data folder:
// the board comes back at the next start at the step it was left at (the question, the pick of a
// piece, or play going on), so the lost game is never reset unrecorded; the player's answer then
// ends it, and the record gains it once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/ad_content.h"
#include "content/headless_game.h"
#include "data/cloud_data.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/time.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/saved_board.h"
#include "presentation/timeline.h"
#include "support/ingame_fixture.h"
#include "support/scratch_dir.h"
#include "ui/popup.h"
#include "ui/popup_last_chance.h"

namespace zumbly {
namespace {

// One start of the game on the data folder: the board, its popups and the house ads.
struct Start {
  HeadlessPopups popups;
  testing::InGameFixture f;

  explicit Start(const std::filesystem::path& dir, const std::function<void(GameAssets&)>& before = {})
      : f(3, [this, &dir, before] {
          engine::PlayerPrefs::OpenDataDir(dir);
          GameAssets& a = f.assets;  // made before the scene is built
          a.cloudData.LoadLocal();
          if (before) before(a);
          engine::GameObject::Create("PopupManager")->AddComponent<PopupManager>();
          popups = BuildHeadlessPopups();
          testing::BuildQuickHouseAds(HouseAdFill::Fill);
        }) {}

  GameManager* gm() { return f.gm; }
  void Seconds(float s) { f.Seconds(s); }
  void Tap(engine::Vector3 world) { f.TapWorld(world); }
  void Answer(engine::Button* b) {
    Seconds(1.1f);  // the popup's first second takes no answer
    ASSERT_TRUE(popups.lastChance->ButtonsReady());
    b->Press();
    f.Frames(1);
  }
  void WaitToPick() {
    for (int i = 0; i < 300 && !f.gm->DuringLastChance(); ++i) f.Frames(1);
  }
  Fruit* PieceOfKind(FruitKind kind) { return f.PieceOfKind(kind); }
  CloudDataFormat StoredRecord() const {
    CloudDataFormat r;
    EXPECT_TRUE(CloudData::FromJson(engine::PlayerPrefs::GetString(CloudData::kPrefsKey, ""), r));
    return r;
  }
};

// The first start: a stored record, a game of 1234 points whose Six stands above the line, lost.
std::unique_ptr<Start> LoseAGame(const std::filesystem::path& dir) {
  auto s = std::make_unique<Start>(dir, [](GameAssets& a) {
    a.cloudData.MaxScore = 300;
    a.cloudData.ClearCount = 4;
    a.cloudData.SaveStaged();
    engine::PlayerPrefs::Save();
  });
  s->f.assets.score.SetValue(1234);
  s->gm()->CreateFruit(FruitKind::Six, {0.5f, 6.0f, 0}, {0, 0, 0});
  s->f.Frames(2);  // a physics step: the piece's body is where it is drawn, as on a played board
  s->gm()->LoseGame();
  EXPECT_TRUE(s->popups.lastChance->IsOpen());
  return s;
}

enum class Step { Question, Watching, Picking, Blanching, Rescued };
enum class Way { Quit, SaveAndQuit, BackgroundThenKill };

// Takes the lost game on to `step` of its last chance.
void GoTo(Start& s, Step step) {
  if (step == Step::Question) return;
  s.Answer(s.popups.lastChance->continueButton);
  if (step == Step::Watching) return;
  s.WaitToPick();
  ASSERT_TRUE(s.gm()->DuringLastChance());
  if (step == Step::Picking) return;
  s.Tap(s.PieceOfKind(FruitKind::Six)->transform()->position());
  s.Seconds(step == Step::Blanching ? 0.5f : 1.1f);  // the blanching takes a second; then the One fades in
  ASSERT_NE(s.gm()->degenFruit, nullptr);
  ASSERT_EQ(s.gm()->degenratedFruit != nullptr, step == Step::Rescued);
}

void Leave(Start& s, Way way) {
  if (way == Way::Quit) s.f.engine.SendApplicationQuit();
  else if (way == Way::SaveAndQuit) s.gm()->SaveAndQuit();
  else s.f.engine.SendApplicationPause(true);  // and the process is killed there
}

TEST(LastChanceLeave, TheBoardComesBackAtTheStepItWasLeftAt) {
  struct Case {
    Step step;
    Way way;
  };
  for (const Case c : {Case{Step::Question, Way::Quit}, Case{Step::Question, Way::SaveAndQuit},
                       Case{Step::Question, Way::BackgroundThenKill}, Case{Step::Watching, Way::Quit},
                       Case{Step::Picking, Way::Quit}, Case{Step::Picking, Way::BackgroundThenKill},
                       Case{Step::Blanching, Way::Quit}, Case{Step::Rescued, Way::Quit}}) {
    SCOPED_TRACE("step " + std::to_string(static_cast<int>(c.step)) + ", way " + std::to_string(static_cast<int>(c.way)));
    test::ScratchDir dir;
    {
      auto s = LoseAGame(dir.path());
      GoTo(*s, c.step);
      if (::testing::Test::HasFatalFailure()) return;
      Leave(*s, c.way);
    }
    Start again(dir.path());
    GameManager* gm = again.gm();
    EXPECT_EQ(again.f.assets.score.Value(), 1234);  // not reset
    EXPECT_EQ(again.StoredRecord().ClearCount, 4);  // not ended either: the player has not answered
    Fruit* six = again.PieceOfKind(FruitKind::Six);
    switch (c.step) {
      case Step::Question:
      case Step::Watching:  // a yes whose ad was not watched to its end bought nothing
        EXPECT_TRUE(again.popups.lastChance->IsOpen());
        EXPECT_FALSE(gm->IsLastChanceUsed());
        ASSERT_NE(six, nullptr);
        EXPECT_GT(six->transform()->localPosition().y, 5.9f);  // held by the question's pause
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
        break;
      case Step::Picking:
      case Step::Blanching:  // the One was not yet made: the pick comes back, the Six with it
        EXPECT_FALSE(again.popups.lastChance->IsOpen());
        EXPECT_TRUE(gm->IsLastChanceUsed());
        EXPECT_TRUE(gm->DuringLastChance());
        EXPECT_EQ(again.PieceOfKind(FruitKind::One), nullptr);
        ASSERT_NE(six, nullptr);
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
        break;
      case Step::Rescued:  // play goes on with the One in the Six's place
        EXPECT_FALSE(again.popups.lastChance->IsOpen());
        EXPECT_TRUE(gm->IsLastChanceUsed());
        EXPECT_FALSE(gm->DuringLastChance());
        EXPECT_EQ(six, nullptr);
        EXPECT_NE(again.PieceOfKind(FruitKind::One), nullptr);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        break;
    }
  }
}

TEST(LastChanceLeave, AnsweredAtTheNextStartTheGameEndsOrGoesOnAndCountsOnce) {
  // No thanks: the lost game reaches the record and the board is the empty one.
  {
    test::ScratchDir dir;
    { LoseAGame(dir.path())->f.engine.SendApplicationQuit(); }
    {
      // Left again, unanswered, at the next start: still the question after that.
      Start again(dir.path());
      ASSERT_TRUE(again.popups.lastChance->IsOpen());
      again.f.engine.SendApplicationQuit();
    }
    Start third(dir.path());
    ASSERT_TRUE(third.popups.lastChance->IsOpen());
    third.Answer(third.popups.lastChance->noThanksButton);
    third.Seconds(3.0f);
    EXPECT_FALSE(third.gm()->gameoverTimeline->playing());
    const CloudDataFormat r = third.StoredRecord();
    EXPECT_EQ(r.MaxScore, 1234);
    EXPECT_EQ(r.ClearCount, 5);
    EXPECT_EQ(engine::PlayerPrefs::GetString(GameManager::kGameDataKey, ""), WriteSavedBoard(SavedBoard{}));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(GameManager::kLastChanceStepKey));
  }
  // Continue, at a start that took up the pick: the tapped Six becomes a One and play goes on;
  // the board saved after that is a plain one.
  {
    test::ScratchDir dir;
    {
      auto s = LoseAGame(dir.path());
      GoTo(*s, Step::Picking);
      s->f.engine.SendApplicationQuit();
    }
    Start again(dir.path());
    again.WaitToPick();
    ASSERT_TRUE(again.gm()->DuringLastChance());
    again.Tap(again.PieceOfKind(FruitKind::Six)->transform()->position());
    again.Seconds(2.5f);
    EXPECT_FALSE(again.gm()->LastChanceSequenceFlag());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(again.PieceOfKind(FruitKind::Six), nullptr);
    again.f.engine.SendApplicationQuit();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(GameManager::kLastChanceStepKey));
    EXPECT_EQ(again.StoredRecord().ClearCount, 4);  // the game goes on
  }
}

TEST(LastChanceLeave, AStepSavedBesideAnotherBoardIsIgnored) {
  test::ScratchDir dir;
  { LoseAGame(dir.path())->f.engine.SendApplicationQuit(); }
  {
    // The board is changed behind the game's back (another build, a hand edit): the step no
    // longer belongs to it, and the board is read by the plain rule, which resets a board above
    // the line.
    engine::PlayerPrefs::OpenDataDir(dir.path());
    std::string board = engine::PlayerPrefs::GetString(GameManager::kGameDataKey, "");
    ASSERT_NE(board.find("\"Score\":1234"), std::string::npos);
    board.replace(board.find("\"Score\":1234"), 12, "\"Score\":1235");
    engine::PlayerPrefs::SetString(GameManager::kGameDataKey, board);
    engine::PlayerPrefs::Save();
    engine::PlayerPrefs::SetStore(nullptr);
  }
  Start again(dir.path());
  EXPECT_FALSE(again.popups.lastChance->IsOpen());
  EXPECT_EQ(again.f.assets.score.Value(), 0);
  EXPECT_EQ(again.PieceOfKind(FruitKind::Six), nullptr);
}

}  // namespace
}  // namespace zumbly
