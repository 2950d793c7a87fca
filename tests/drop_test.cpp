// The drop controller on the assembled board scene, driven through the engine's touch input.
#include <gtest/gtest.h>

#include "content/ingame_scene.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/time.h"
#include "engine/ui.h"

#include <nlohmann/json.hpp>
#include "engine/log.h"
#include "game/deadline.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "services/services.h"
#include "support/ingame_fixture.h"
#include "ui/popup.h"

using namespace zumbly;

namespace {
// Wraps the board fixture so that tests can speak in world x. `Press` and `Lift` only set the
// finger's state and then run one frame, because the engine sees the finger during a frame.
// Calling `Press` again without a `Lift` is a drag of the same touch, not a new one.
struct DropScene : zumbly::testing::InGameFixture {
  DropScene() : InGameFixture(3) {}
  // The touch is placed at the height of the drop line, so converting a world x gives a point on
  // the board level with the held piece.
  engine::Vector2 Screen(float worldX) const {
    engine::Vector3 s = scene.camera->WorldToScreenPoint({worldX, gm->DropY(), 0});
    return {s.x, s.y};
  }
  void Press(float worldX) {
    finger.pos = Screen(worldX);
    finger.down = true;
    Frames(1);
  }
  void Lift() {
    finger.down = false;
    Frames(1);
  }
};
}  // namespace

// Follows one piece through its states: in hand it is `Died` with its collider off, so it touches
// nothing. The lift turns the collider on and sets `Deadline`.
TEST(DropController, HoldsMovesWithinTheMarkersAndDrops) {
  DropScene s;
  Fruit* held = s.gm->CurrentFruit();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->State(), FruitState::Died);
  EXPECT_FALSE(held->Collider()->enabled());

  float left = s.gm->dropLeft->transform()->position().x, right = s.gm->dropRight->transform()->position().x;
  // One unbroken drag, so nothing drops between the steps. The first two values lie far outside
  // the markers and test the clamp on each side; 0.7 comes last because the check after the loop
  // expects the piece to rest there unclamped.
  for (float x : {-100.0f, 100.0f, 0.7f}) {
    s.Press(x);
    s.Frames(2);
    // The scale serves as the radius: the piece's edge, not its centre, stops at the marker. With
    // a marker at -3 and a radius of 0.5, the centre could go no further left than -2.5.
    float half = held->transform()->localScale().x;
    float px = held->transform()->position().x;
    EXPECT_GE(px, left + half - 1e-4f) << x;
    EXPECT_LE(px, right - half + 1e-4f) << x;
    EXPECT_NEAR(held->transform()->position().y, s.gm->DropY(), 1e-4f);
  }
  EXPECT_NEAR(held->transform()->position().x, 0.7f, 1e-3f);
  s.Lift();
  EXPECT_EQ(s.gm->CurrentFruit(), nullptr);
  // The same object passes from the hand to the fall, so `held` stays valid for the checks below.
  EXPECT_EQ(s.gm->FallingFruit(), held);
  EXPECT_EQ(held->State(), FruitState::Deadline);
  EXPECT_TRUE(held->Collider()->enabled());
  s.Frames(30);
  EXPECT_LT(held->transform()->position().y, s.gm->DropY() - 0.5f) << "it falls";
}

// The limit runs from the moment a piece appears, not from the previous lift. A lift that comes
// too early is ignored and the piece stays in hand, which is why the later lift can drop it
// without waiting for another.
TEST(DropController, ASecondLiftWithinAQuarterSecondDropsNothing) {
  DropScene s;
  s.Press(0);
  s.Lift();
  ASSERT_EQ(s.gm->dropCount(), 1);
  s.Frames(31);  // the next piece arrives after the cooldown
  ASSERT_NE(s.gm->CurrentFruit(), nullptr);
  s.Press(1);
  s.Lift();  // within 0.25 s of the piece appearing
  EXPECT_EQ(s.gm->dropCount(), 1);
  // Fifteen frames at 60 a second are 0.25 s, and the frames run by the next press and lift come
  // on top, so this lift falls past the limit.
  s.Frames(15);
  s.Press(1);
  s.Lift();
  EXPECT_EQ(s.gm->dropCount(), 2);
}

TEST(DropController, NextKindIsAlwaysOneToFive) {
  DropScene s;
  std::vector<int> seen(kPieceKindCount, 0);
  // `at` throws on a kind outside the table, so a bad value fails the test instead of writing past
  // the end.
  s.gm->OnChangeNextFruit().AddLambda([&](int k) { ++seen.at(static_cast<size_t>(k)); });
  for (int i = 0; i < 400; ++i) s.gm->SetNextFruit();
  // Kinds count from zero, so 0 to 4 are One to Five. An even share of 400 draws is 80 each;
  // asking for more than 40 leaves wide room for chance.
  for (int k = 0; k < 5; ++k) EXPECT_GT(seen[static_cast<size_t>(k)], 40) << k;
  for (int k = 5; k < kPieceKindCount; ++k) EXPECT_EQ(seen[static_cast<size_t>(k)], 0) << k;
}

TEST(DropController, ATouchOverAButtonNeitherMovesNorDrops) {
  DropScene s;
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>();
  engine::GameObject* button = engine::GameObject::Create("Button", canvas->transform());
  auto* rt = button->AddComponent<engine::RectTransform>();
  // With anchors and pivot all at the corner, the rectangle starts at the canvas's bottom left and
  // `sizeDelta` is its full size.
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0, 0};
  rt->sizeDelta = {1080, 1920};  // covers the whole screen
  button->AddComponent<engine::Image>();
  int clicks = 0;
  button->AddComponent<engine::Button>()->onClick().AddLambda([&] { ++clicks; });

  Fruit* held = s.gm->CurrentFruit();
  float x0 = held->transform()->position().x;
  s.Press(2.0f);
  s.Frames(2);
  s.Lift();
  // The click proves that the touch reached the interface, so the missing drop is not just a touch
  // that went nowhere.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(s.gm->dropCount(), 0);
  EXPECT_FLOAT_EQ(held->transform()->position().x, x0);
}

// The interface owns a touch from where it begins until it lifts, wherever it slides in between.
// Ownership ends with the lift, as the second half shows.
TEST(DropController, ATouchThatStartsOnAButtonAndSlidesOffIsTheInterfaces) {
  DropScene s;
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>();
  engine::GameObject* button = engine::GameObject::Create("Button", canvas->transform());
  auto* rt = button->AddComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0, 0};
  rt->sizeDelta = {300, 300};  // the bottom-left corner, well below the drop line
  button->AddComponent<engine::Image>();
  int clicks = 0;
  button->AddComponent<engine::Button>()->onClick().AddLambda([&] { ++clicks; });

  Fruit* held = s.gm->CurrentFruit();
  ASSERT_NE(held, nullptr);
  s.Frames(20);  // past the quarter second in which a lift would drop nothing anyway
  const float x0 = held->transform()->position().x;
  s.finger.pos = {150, 150};  // on the button
  s.finger.down = true;
  s.Frames(2);
  // Two frames at each place give the controller time to follow the finger, so an unmoved piece
  // means that the touch was really ignored.
  for (float x : {-1.0f, 1.5f}) {  // slides off over the board
    s.finger.pos = s.Screen(x);
    s.Frames(2);
  }
  s.Lift();  // and lifts there
  s.Frames(2);
  EXPECT_EQ(clicks, 0) << "released off the button";
  EXPECT_EQ(s.gm->dropCount(), 0);
  EXPECT_EQ(s.gm->CurrentFruit(), held);
  EXPECT_FLOAT_EQ(held->transform()->position().x, x0);

  // The next touch on the board is the board's again.
  s.Press(1.5f);
  s.Frames(2);
  s.Lift();
  EXPECT_EQ(s.gm->dropCount(), 1);
  // `held` has left the hand by now, but it falls straight down, so its x still tells where it was
  // let go.
  EXPECT_NEAR(held->transform()->position().x, 1.5f, 1e-3f);
}

// Pauses are counted, and time runs only at zero. The extra `Resume` at the start must leave the
// count at 0: at -1, the first `Pause` would only bring it back to 0. Two pauses then need two
// resumes: 2, 1, 0.
TEST(GameLife, PausesNestAndAnExtraResumeChangesNothing) {
  DropScene s;
  s.gm->Resume();
  EXPECT_EQ(s.gm->pauseCount(), 0);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  s.gm->Pause();
  s.gm->Pause();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
  s.gm->Resume();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
  s.gm->Resume();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
  s.gm->Pause();
  s.gm->ForceResume();
  EXPECT_EQ(s.gm->pauseCount(), 0);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST(GameLife, GoingToTheBackgroundSavesTheBoardAndEndingEmptiesIt) {
  DropScene s;
  s.Press(0);
  s.Lift();
  // Two seconds let the piece land. One still falling would be saved as the piece in hand instead
  // of among `Fruits`, as the mid-drop test below shows.
  s.Frames(120);
  s.engine.SendApplicationPause(true);
  EXPECT_TRUE(s.gm->IsApplicationBackground());
  auto board = nlohmann::json::parse(engine::PlayerPrefs::GetString("GameData", ""));
  // Only the dropped piece counts; the next one, in hand by now, is not listed among `Fruits`.
  EXPECT_EQ(board["Fruits"].size(), 1u);
  s.engine.SendApplicationPause(false);
  // Quitting saves the board as it stands.
  s.Press(1.5f);
  s.Lift();
  s.Frames(60);
  s.engine.SendApplicationQuit();
  EXPECT_EQ(nlohmann::json::parse(engine::PlayerPrefs::GetString("GameData", ""))["Fruits"].size(), 2u);
  // Ending the game rewrites the store by itself, with no pause or quit to prompt it, and also
  // counts the finished game and raises the ad flag.
  s.gm->EndGame();
  board = nlohmann::json::parse(engine::PlayerPrefs::GetString("GameData", ""));
  EXPECT_TRUE(board["Fruits"].empty());
  EXPECT_EQ(s.assets.cloudData.ClearCount, 1);
  EXPECT_TRUE(s.assets.cloudData.AdFlag);
}

TEST(GameLife, AFinishedGameLeavesAnEmptyBoardThroughBackgroundAndQuit) {
  std::string saved;
  {
    DropScene s;
    s.Press(0);
    s.Lift();
    s.Frames(120);
    // The piece that lost the game, still above the line when the game ends.
    Fruit* over = s.gm->CreateFruit(FruitKind::Three, {1.5f, s.scene.deadline->DeadlineY() + 1.5f, 0}, {});
    ASSERT_NE(over, nullptr);
    // Without gravity the piece stays above the line, so it is still on the board when the
    // background and quit saves run. Those saves must leave it out because the game is over.
    over->Rigid()->SetGravityScale(0.0f);
    s.gm->EndGame();
    s.engine.SendApplicationPause(true);
    EXPECT_TRUE(nlohmann::json::parse(engine::PlayerPrefs::GetString("GameData", ""))["Fruits"].empty()) << "background";
    s.engine.SendApplicationPause(false);
    s.engine.SendApplicationQuit();
    saved = engine::PlayerPrefs::GetString("GameData", "");
  }
  auto board = nlohmann::json::parse(saved);
  EXPECT_TRUE(board["Fruits"].empty()) << "quit";
  EXPECT_EQ(board["Score"].get<int>(), 0);

  // The next start begins a fresh game: no reset of a finished board, no interstitial for it.
  struct CountingAds : AdService {
    // The counter lives in the test and is reached by pointer, because the service object itself
    // is handed over to `SetAds`.
    int* shown;
    explicit CountingAds(int* n) : shown(n) {}
    void ShowInterstitial() override { ++*shown; }
  };
  int interstitials = 0;
  SetAds(std::make_unique<CountingAds>(&interstitials));
  // Cleared so that a warning found below can only come from the next start.
  engine::Log::Clear();
  {
    // The first scene is gone by now, so the fixture's callback puts its save back into the store
    // for the new game to read.
    zumbly::testing::InGameFixture next(3, [&] { engine::PlayerPrefs::SetString("GameData", saved); });
    EXPECT_EQ(interstitials, 0);
    EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Warning, "starts over"));
    EXPECT_EQ(Fruit::ActivatedFruits().size(), 1u) << "only the held piece";
    EXPECT_NE(next.gm->CurrentFruit(), nullptr);
  }
  // The installed service points at a local counter, so it must be removed before this test
  // returns.
  SetAds(nullptr);
}

TEST(GameLife, PiecesOfTheNextGameStartClean) {
  DropScene s;
  // The first game ends with a Two on the board: it takes the finished game's face.
  Fruit* two = s.gm->CreateFruit(FruitKind::Two, {-2.0f, -4.0f, 0}, {});
  ASSERT_NE(two, nullptr);
  s.Frames(60);
  s.gm->EndGame();
  ASSERT_EQ(two->State(), FruitState::Died);
  s.gm->ResetGame(false);
  s.Frames(40);

  // The second game: two Ones merge, and the Two they make is the first game's, reused.
  float r = s.assets.fruitSettings.data[0].Radius * Fruit::WEIGHT;
  // The centres are 1.96 radii apart, a little less than the 2 at which two equal circles just
  // touch, so the Ones overlap from the start and merge without having to roll together.
  s.gm->CreateFruit(FruitKind::One, {-r * 0.98f, -4.0f, 0}, {});
  s.gm->CreateFruit(FruitKind::One, {r * 0.98f, -4.0f, 0}, {});
  s.Frames(30);
  // The held piece is skipped because it may be a Two itself.
  Fruit* made = nullptr;
  for (Fruit* f : Fruit::ActivatedFruits())
    if (f != s.gm->CurrentFruit() && f->Kind() == FruitKind::Two) made = f;
  ASSERT_NE(made, nullptr) << "the Ones merged";
  // The same address proves that the pool handed back the old piece. Without that, the clean state
  // and face checked below would say nothing about reuse.
  EXPECT_EQ(made, two);
  EXPECT_NE(made->State(), FruitState::Died);
  // Settings are indexed by kind from zero, so entry 1 belongs to the Two.
  const FruitSkinData& skin = s.assets.fruitSettings.data[1].Skins[static_cast<size_t>(made->CurrentSkin())];
  EXPECT_NE(made->faceSpriteRenderer->sprite, skin.Animation04) << "the alarmed face of the finished game";
}

namespace {
// A container holding a plain popup for every kind.
std::vector<Popup*> AddPopups() {
  engine::GameObject* root = engine::GameObject::Create("Popups");
  auto* container = root->AddComponent<PopupContainer>();
  // One popup is added per kind in enum order, so callers can index the returned list by
  // `PopupKind`.
  for (int k = 0; k < static_cast<int>(PopupKind::End); ++k) {
    engine::GameObject* p = engine::GameObject::Create("Popup", root->transform(), false);
    container->PopupList().push_back(p->AddComponent<Popup>());
  }
  container->AssignKinds();
  // A manager that already exists is kept and only pointed at the new container, so the helper
  // never makes a second one.
  if (!PopupManager::Instance()) engine::GameObject::Create("PopupManager")->AddComponent<PopupManager>();
  PopupManager::Instance()->SetContainer(container);
  return container->PopupList();
}
}  // namespace

TEST(GameLife, TheReviewPromptFollowsTheThirdSixthAndNinthGame) {
  // 3, 6 and 9 ask for a review; 1 is no multiple of three, and 12 is one but lies past the last
  // prompt. Each count gets a fresh scene, so no popup or saved flag carries over.
  for (int count : {1, 3, 6, 9, 12}) {
    DropScene s;
    auto popups = AddPopups();
    s.assets.cloudData.ClearCount = count;
    s.gm->OpenGameoverPopup();
    EXPECT_TRUE(popups[static_cast<size_t>(PopupKind::PopupGameover)]->IsOpen()) << count;
    EXPECT_EQ(popups[static_cast<size_t>(PopupKind::PopupReview)]->IsOpen(), count % 3 == 0 && count <= 9) << count;
    s.assets.cloudData.Review = true;
    popups[static_cast<size_t>(PopupKind::PopupReview)]->Close();
    s.gm->OpenGameoverPopup();
    EXPECT_FALSE(popups[static_cast<size_t>(PopupKind::PopupReview)]->IsOpen()) << "reviewed already";
  }
}

TEST(GameLife, APopupPausesTheBoardAndClosingHoldsOffTouches) {
  DropScene s;
  auto popups = AddPopups();
  PopupManager* pm = PopupManager::Instance();
  pm->OpenPopup(PopupKind::PopupSettings);
  pm->OpenPopup(PopupKind::PopupSettings);  // already open: no second pause
  // A popup holds one pause however often it is opened, so closing it once is enough to give that
  // pause back.
  EXPECT_EQ(s.gm->pauseCount(), 1);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
  pm->OpenPopup(PopupKind::PopupLoading);
  pm->CloseAllPopup();  // the loading veil stays
  EXPECT_TRUE(pm->IsOpenPopup(PopupKind::PopupLoading));
  EXPECT_FALSE(pm->IsOpenPopup(PopupKind::PopupSettings));
  EXPECT_EQ(s.gm->UITouchCount(), 30);
  pm->ClosePopup(PopupKind::PopupLoading);
  // The veil held a pause of its own, so the count reaches zero only when it closes too.
  EXPECT_EQ(s.gm->pauseCount(), 0);
  // Touches on the board wait out the hold-off.
  s.Frames(40);  // the counter counts down while nobody touches
  // Set by hand after the earlier count has run out, so the touch meets a full hold-off. The press
  // and lift take only two frames of it.
  s.gm->SetUITouchCount(30);
  s.Press(0);
  s.Lift();
  EXPECT_EQ(s.gm->dropCount(), 0);
}

TEST(GameLife, ALostGameGoesToTheOfferOnceThenStraightToGameOver) {
  DropScene s;
  auto popups = AddPopups();
  s.gm->LoseGame();
  EXPECT_TRUE(popups[static_cast<size_t>(PopupKind::PopupLastChance)]->IsOpen());
  popups[static_cast<size_t>(PopupKind::PopupLastChance)]->Close();
  s.gm->SetLastChanceUsed(true);
  bool ended = false;
  // Subscribed before the second loss, so that the end of the game cannot be missed.
  s.gm->OnGameEnded().AddLambda([&] { ended = true; });
  s.gm->LoseGame();
  // Waits at most a second and a half, and stops as soon as the game ends.
  for (int i = 0; i < 90 && !ended; ++i) s.Frames(1);  // the game-over sequence runs on unscaled time
  EXPECT_TRUE(ended);
  // The game-over popup opens some time after the end is announced, so it gets further frames
  // before the check.
  s.Frames(40);
  EXPECT_TRUE(popups[static_cast<size_t>(PopupKind::PopupGameover)]->IsOpen());
}

TEST(GameLife, ABoardSavedMidDropComesBackWithThePieceInHand) {
  std::string saved;
  FruitKind dropped{};
  size_t onBoard = 0;
  {
    DropScene s;
    for (int i = 0; i < 3; ++i) {  // a few pieces down first
      // The pieces go down at -2, -0.2 and 1.6, and 2.5 s after each lets it settle and the next
      // one arrive.
      s.Press(-2.0f + 1.8f * static_cast<float>(i));
      s.Lift();
      s.Frames(150);
    }
    onBoard = Fruit::ActivatedFruits().size() - 1;  // less the held one
    // Read before the press, because once the piece is let go there is no current piece to ask.
    dropped = s.gm->CurrentFruitKind();
    s.Press(0);
    s.Lift();
    s.Frames(6);  // a tenth of a second: still falling, far above the line
    s.engine.SendApplicationPause(true);
    saved = engine::PlayerPrefs::GetString("GameData", "");
    engine::PlayerPrefs::SetString("GameData", saved);  // the next scene reads the same store
  }
  auto board = nlohmann::json::parse(saved);
  // A piece in mid-fall is saved as the current one and not among the board's pieces, so reloading
  // neither loses it nor gives it twice.
  EXPECT_EQ(board["Fruits"].size(), onBoard);
  EXPECT_EQ(board["CurrentFruit"].get<int>(), static_cast<int>(dropped));

  // Started again on that store: the same pieces, the dropped one held again, no reset.
  GameAssets assets;
  assets.ResetVariables();
  engine::Engine engine;
  {
    engine::Engine::BuildScope build;
    BuildInGameScene(assets);
  }
  // Written after the scene is built but before its first frame, in which the game loads the
  // board.
  engine::PlayerPrefs::SetString("GameData", saved);
  engine.Frame(1.0f / 60.0f);
  GameManager* gm = GameManager::Instance();
  ASSERT_NE(gm->CurrentFruit(), nullptr);
  EXPECT_EQ(gm->CurrentFruit()->Kind(), dropped);
  // The restored board plus the piece in hand, which this list also counts.
  EXPECT_EQ(Fruit::ActivatedFruits().size(), onBoard + 1);
  // These lists are static and outlive this test's engine. The scene was built without the
  // fixture, so the test empties them itself to keep its pieces out of later scenes.
  Fruit::ActivatedFruits().clear();
  Fruit::Fruits().clear();
}
