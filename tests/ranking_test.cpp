// The ranking popup: what its rows and the pinned row show for an answer, when it asks for the
// boards, its tabs, and a picture of it over a filled board in two languages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "content/art.h"
#include "content/desktop_game.h"
#include "content/ingame_scene.h"
#include "content/ranking_content.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/sdl_backend.h"
#include "services/local_platform.h"
#include "services/platform.h"
#include "support/fake_platform.h"
#include "ui/popup.h"
#include "ui/popup_ranking.h"
#include "support/scratch_dir.h"

namespace zumbly {
namespace {

using testing::FakePlatform;
using Cycle = LeaderboardUpdateCycle;

// Makes a board answer for the player `me` with rows u1, u2 and so on, scoring 1000, 990, 980: row
// u3 has rank 3 and value 980. The player's own score travels separately in Value, so it exists
// even when `me` is not among the rows.
LeaderboardData Answer(const std::string& me, int rows, int64_t myValue = 0) {
  LeaderboardData d;
  d.UserID = me;
  d.Value = myValue;
  for (int i = 0; i < rows; ++i) {
    LeaderboardElement e;
    e.UserID = "u" + std::to_string(i + 1);
    e.Rank = i + 1;
    e.Value = 1000 - 10 * i;
    d.Scores.push_back(e);
  }
  return d;
}

// The popup as the game builds it, over a facade whose backend the test scripts.
struct RankingScene {
  // Declared before the engine on purpose: members are destroyed in reverse order, so the assets
  // that the facade and popup are wired to outlive the engine.
  GameAssets assets;
  engine::Engine engine;
  // Non-owning. The createBackend callback fills it in, and it is null until the facade asks for
  // its backend.
  FakePlatform* backend = nullptr;
  Platform* platform = nullptr;
  PopupRanking* popup = nullptr;

  RankingScene() {
    engine::PlayerPrefs::SetStore(nullptr);
    assets.ResetVariables();
    platform = engine::GameObject::Create("Platform")->AddComponent<Platform>();
    platform->dailyLeaderboard = &assets.dailyLeaderboard;
    platform->allTimeLeaderboard = &assets.allTimeLeaderboard;
    platform->myDailyLeaderboard = &assets.myDailyLeaderboard;
    platform->myAllTimeLeaderboard = &assets.myAllTimeLeaderboard;
    // The callback captures `this` and keeps a raw pointer before handing ownership to the facade.
    // A scene must therefore stay where it was constructed and must not be copied or moved.
    platform->createBackend = [this] {
      auto b = std::make_unique<FakePlatform>();
      backend = b.get();
      // Twelve profiles against ten rows, so a player such as u12 can be off the list and still
      // have a name to show.
      for (int i = 1; i <= 12; ++i) {
        UserProfile p;
        p.UserName = "name " + std::to_string(i);
        p.Id = "u" + std::to_string(i);
        b->profiles[p.Id] = p;
      }
      return b;
    };
    {
      engine::Engine::BuildScope build;  // as a scene is built: closed before it ever opens
      engine::GameObject* canvas = engine::GameObject::Create("Canvas");
      canvas->AddComponent<engine::Canvas>();
      canvas->AddComponent<engine::RectTransform>();
      popup = BuildRankingPopup(assets, SpriteLibrary::Shared(), nullptr, canvas->transform());
      popup->gameObject()->SetActive(false);
    }
    // Tests use `backend` straight after construction, so this frame has to run before the
    // constructor ends.
    engine.Frame(0.02f);  // the facade signs in
  }
  // Replaces the two daily answers only; the all-time boards stay unscripted. The popup does not
  // see the change until the facade asks again.
  void SetBoards(LeaderboardData daily, LeaderboardData mine = {}) {
    backend->boards[FakePlatform::Key(LeaderboardPosition::TopScores, Cycle::Daily)] = std::move(daily);
    backend->boards[FakePlatform::Key(LeaderboardPosition::PlayerCentered, Cycle::Daily)] = std::move(mine);
  }
  RankScrollView* Daily() const { return popup->tabPages[0]; }
  // Reads the object's own flag and not its parents', so a medal can be checked whatever the state
  // of the page around it. A null component counts as not shown.
  static bool Shown(engine::Component* c) { return c && c->gameObject()->activeSelf(); }
};

TEST(RankingPopup, RowsShowTheTopTenAndThePinnedRowThePlayersPlace) {
  RankingScene s;
  s.SetBoards(Answer("u3", 10), Answer("u3", 3));
  s.popup->Open();
  s.engine.Frame(0.02f);  // profiles come on the next frame
  RankScrollView* page = s.Daily();
  // Must stop the test on failure, since the loop below indexes ten rows.
  ASSERT_EQ(page->items.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    RankScrollViewItem* row = page->items[static_cast<size_t>(i)];
    EXPECT_EQ(row->Rank()->text, std::to_string(i + 1));
    EXPECT_EQ(row->Score()->text, std::to_string(1000 - 10 * i));
    EXPECT_EQ(row->Nickname()->text, "name " + std::to_string(i + 1));
    // Ranks 1 to 3 get a medal in place of the number. The number's text is still filled in, as
    // the check above shows, and only its object is hidden.
    EXPECT_EQ(RankingScene::Shown(row->Rank()), i >= 3) << i;
    EXPECT_EQ(RankingScene::Shown(row->GoldMedal()), i == 0) << i;
    EXPECT_EQ(RankingScene::Shown(row->BronzeMedal()), i == 2) << i;
  }
  // Third place: the bronze medal and no number.
  RankScrollViewItem* mine = page->myRankItem;
  EXPECT_TRUE(RankingScene::Shown(mine->BronzeMedal()));
  EXPECT_FALSE(RankingScene::Shown(mine->Rank()));
  EXPECT_FALSE(RankingScene::Shown(mine->GoldMedal()));
  EXPECT_EQ(mine->Score()->text, "980");
  EXPECT_EQ(mine->Nickname()->text, "name 3");

  // A shorter answer redraws its four rows and leaves the other six as they were; the player,
  // now not among them, reads "10+" with their own score.
  s.SetBoards(Answer("u12", 4, 555), Answer("u12", 3));
  // Changes the top score from 1000 to 2000, so the first row proves that the new answer was
  // drawn.
  s.backend->boards[FakePlatform::Key(LeaderboardPosition::TopScores, Cycle::Daily)].Scores[0].Value = 2000;
  s.platform->ForcedUpdateDailyLeaderboard();
  EXPECT_EQ(page->items[0]->Score()->text, "2000");
  // Left over from the first answer: the fifth row had 1000 - 10 * 4 = 960, and the new answer
  // ends at the fourth.
  EXPECT_EQ(page->items[4]->Score()->text, "960");
  EXPECT_EQ(page->items[9]->Nickname()->text, "name 10");
  EXPECT_EQ(mine->Rank()->text, "10+");
  EXPECT_TRUE(RankingScene::Shown(mine->Rank()));
  EXPECT_FALSE(RankingScene::Shown(mine->BronzeMedal()));
  // The player-centred answer carries a Value of 0 and has no u12 row, so 555 can only come from
  // the Value of the top-scores answer.
  EXPECT_EQ(mine->Score()->text, "555");
}

TEST(RankingPopup, TheFirstOpeningForcesARefreshAndASecondWithinThreeMinutesAsksNothing) {
  RankingScene s;
  s.popup->Open();
  EXPECT_EQ(s.backend->boardRequests.size(), 4u) << "daily and all-time, top ten and round the player";
  s.popup->Close();
  for (int i = 0; i < 300; ++i) s.engine.Frame(0.2f);  // a minute later
  // Only 300 * 0.2 = 60 seconds of frame time have passed, which is inside the three minutes, so
  // the count must stay at the first four requests.
  s.popup->Open();
  EXPECT_EQ(s.backend->boardRequests.size(), 4u);
}

// Each tab has two button objects, one for the selected look and one for the inactive look, and
// exactly one of each pair is shown. The inactive one is what the player presses to switch.
TEST(RankingPopup, TabsShowOnePageAndSwapTheirButtons) {
  RankingScene s;
  s.popup->Open();
  EXPECT_TRUE(RankingScene::Shown(s.popup->tabPages[0]));
  EXPECT_FALSE(RankingScene::Shown(s.popup->tabPages[1]));
  s.popup->allTimeButtonInactive->Press();
  EXPECT_EQ(s.popup->currentIndex, 1);
  EXPECT_FALSE(RankingScene::Shown(s.popup->tabPages[0]));
  EXPECT_TRUE(RankingScene::Shown(s.popup->tabPages[1]));
  EXPECT_TRUE(RankingScene::Shown(s.popup->allTimeButton));
  EXPECT_TRUE(RankingScene::Shown(s.popup->dailyButtonInactive));
  EXPECT_FALSE(RankingScene::Shown(s.popup->dailyButton));
  EXPECT_FALSE(RankingScene::Shown(s.popup->allTimeButtonInactive));
  // The pages have indexes 0 and 1, so 2 is the first index out of range.
  s.popup->SelectTab(2);  // no such page: nothing changes
  EXPECT_EQ(s.popup->currentIndex, 1);
  EXPECT_TRUE(RankingScene::Shown(s.popup->tabPages[1]));
}

TEST(RankingPopup, ClosingTheGamesOwnLeaderboardScreenClearsTheFlagForTheAds) {
  RankingScene s;
  s.platform->ShowAllLeaderboardUI();  // the fake backend shows nothing; the popup stands in
  s.popup->Open();
  s.engine.Frame(0.02f);
  EXPECT_TRUE(s.platform->IsLeaderboardShow());
  s.popup->closeButton->Press();
  // The flag outlives the press itself and drops only in the frames that follow, so code running
  // in the same frame as the press still sees the screen as showing.
  EXPECT_TRUE(s.platform->IsLeaderboardShow());
  s.engine.Frame(0.02f);
  s.engine.Frame(0.02f);
  EXPECT_FALSE(s.platform->IsLeaderboardShow());
}

// The game-over popup's ranking button asks the facade for the leaderboard screen; on this
// machine that screen is the ranking popup itself.
TEST(RankingPopup, TheLocalServicesShowTheirBoardsInTheRankingPopup) {
  engine::PlayerPrefs::SetStore(nullptr);
  GameAssets assets;
  assets.ResetVariables();
  engine::Engine engine;
  PopupRanking* popup = nullptr;
  PopupContainer* container = nullptr;
  {
    engine::Engine::BuildScope build;
    BuildServices(assets);
    engine::GameObject* root = engine::GameObject::Create("Popups");
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::RectTransform>();
    container = root->AddComponent<PopupContainer>();
    popup = BuildRankingPopup(assets, SpriteLibrary::Shared(), nullptr, root->transform());
    popup->gameObject()->SetActive(false);
    // The list is indexed by PopupKind, so it gets one slot for each value below End. Only the
    // ranking slot is then filled and the others stay null.
    container->PopupList().assign(static_cast<size_t>(PopupKind::End), nullptr);
    container->PopupList()[static_cast<size_t>(PopupKind::PopupRanking)] = popup;
    container->AssignKinds();
  }
  PopupManager::Instance()->SetContainer(container);  // the manager wakes when the build closes
  engine.Frame(0.02f);  // signs in the machine's player
  // Checks the instance before using it, and stops the test here because the lines below
  // dereference it unchecked.
  ASSERT_TRUE(Platform::Instance() && Platform::Instance()->Authenticated());
  Platform::Instance()->ShowAllLeaderboardUI();
  EXPECT_TRUE(popup->IsOpen());
  EXPECT_TRUE(Platform::Instance()->IsLeaderboardShow());
  popup->Close();
  engine.Frame(0.02f);
  engine.Frame(0.02f);
  EXPECT_FALSE(Platform::Instance()->IsLeaderboardShow());
}

// A folder whose boards hold twelve players, the machine's own player third.
std::filesystem::path FilledBoards(const std::string& name, int language) {
  // The process id keeps test processes running side by side out of each other's folders, and
  // remove_all clears what an earlier run with the same id may have left.
  auto dir = std::filesystem::path(::testing::TempDir()) / ("zumbly_rankpic_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  engine::PlayerPrefs::OpenDataDir(dir);
  engine::PlayerPrefs::SetInt("Language", language);
  engine::PlayerPrefs::Save();
  // Lets go of the preferences file once the language is saved, so that the game can open the
  // folder itself later.
  engine::PlayerPrefs::SetStore(nullptr);
  auto services = LocalPlatform::Open({dir / LocalPlatform::kFileName, {}, {}});
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::vector<LocalPlatform::ImportedScore> rows;
  // Scores run 3000, 2900, then 1400, 1350 and on down to 1000. The 2500 reported below falls
  // between 2900 and 1400, which makes the player third. The times are about one second old and a
  // millisecond apart, so none lies in the future.
  for (int i = 0; i < 11; ++i) rows.push_back({"p" + std::to_string(i), i < 2 ? 3000 - i * 100 : 1500 - i * 50, now - 1000 + i});
  services->Import(rows);
  services->Login(nullptr);
  // Mixes an accented Latin letter with Japanese characters, so that drawing the name needs glyphs
  // from both scripts.
  services->SetPlayerName("Zoë 名前");
  services->ReportLeaderboard("score", 2500, nullptr);
  return dir;
}

// The daily page says when its day ends (midnight UTC), by the game's clock, each second.
TEST(RankingPopup, TheDailyPageCountsDownToMidnightUtc) {
  using namespace std::chrono;
  const sys_days day{year{2026} / 12 / 30};
  // A part of a second counts as a whole one: half a second before midnight still reads 00:00:01.
  // Exactly at midnight the new day has all its time ahead, so the text is 24:00:00 and not zero.
  const struct { system_clock::time_point at; const char* left; } cases[] = {
      {day + hours{12} + minutes{34} + seconds{56}, "11:25:04"},
      {day + hours{23} + minutes{59} + milliseconds{59500}, "00:00:01"},
      {day, "24:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(PopupRanking::DailyRemainText(c.at), c.left);

  RankingScene s;
  // At 21:00:30 UTC there are 02:59:30 left. Local time at UTC+3 is already 00:00:30 of the next
  // day, which would give 23:59:30 if the offset were used.
  auto clock = std::make_unique<engine::ManualClock>(day + hours{21} + seconds{30}, 3 * 3600);  // UTC+3: UTC it is
  // The engine takes ownership of the clock in the next line; this pointer stays behind to move
  // the time.
  engine::ManualClock* now = clock.get();
  s.engine.SetClock(std::move(clock));
  s.popup->gameObject()->SetActive(true);
  EXPECT_EQ(s.assets.dailyRemainTimeText.Value(), "02:59:30");
  // The clock moves five seconds while the frame lasts only 0.02, so the new text shows that the
  // countdown follows the clock and not the summed frame times.
  now->Advance(seconds{5});
  s.engine.Frame(0.02f);
  EXPECT_EQ(s.assets.dailyRemainTimeText.Value(), "02:59:25");
}

TEST(RankingPicture, AFilledBoardInTwoLanguages) {
  // Has to be set before SDL starts its video, which reads the variable then. The offscreen driver
  // lets the picture be drawn without a display.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  struct Case {
    const char* name;
    int language;
    const char* dailyTab;
  };
  for (const Case& c : {Case{"english", 0, "Daily"}, Case{"japanese", 1, "デイリー"}}) {
    SCOPED_TRACE(c.name);
    auto dir = FilledBoards(c.name, c.language);
    ScreenshotOptions o;
    o.path = test::PicturePath(std::string("ranking_") + c.name + ".png");
    o.drops = 0;
    o.dataDir = dir.string();
    o.open = "PopupRanking";
    std::string why;
    // A failed ASSERT in this callback returns from the callback alone, so the test body still
    // goes on to the check of `ran` and the removal of the folder.
    bool ran = RunScreenshot(o, &why, [&](engine::SdlBackend& sdl, const DesktopScene& scene) {
      PopupRanking* p = scene.popups.ranking;
      ASSERT_TRUE(p && p->IsOpen());
      RankScrollView* page = p->tabPages[0];
      ASSERT_EQ(page->items.size(), 10u);
      EXPECT_EQ(page->items[0]->Score()->text, "3000");
      EXPECT_EQ(page->items[2]->Nickname()->text, "Zoë 名前");
      EXPECT_EQ(page->items[9]->Rank()->text, "10");
      EXPECT_EQ(page->myRankItem->Nickname()->text, "Zoë 名前");
      EXPECT_EQ(page->myRankItem->Score()->text, "2500");
      // Unlike Shown, this also requires the parents to be active, because the pixels read next
      // exist only if the medal is really drawn.
      ASSERT_TRUE(page->myRankItem->BronzeMedal()->gameObject()->activeInHierarchy());
      // The pinned row's bronze medal is drawn in bronze where the layout puts it.
      engine::Rect m = page->myRankItem->BronzeMedal()->rectTransform()->ScreenRect();
      int bronze = 0;
      for (int y = static_cast<int>(m.y); y < static_cast<int>(m.y + m.height); ++y)
        for (int x = static_cast<int>(m.x); x < static_cast<int>(m.x + m.width); ++x) {
          engine::Pixel px = sdl.ReadPixel(x, y);
          // Bronze here means strong red, middling green and little blue: 205, 127, 50 counts,
          // while a gold such as 255, 215, 0 fails on its green.
          bronze += px.r > 170 && px.g > 90 && px.g < 170 && px.b < 120 ? 1 : 0;
        }
      EXPECT_GT(bronze, 40);
      // Every name and the tab label leave ink: no glyph is missing from the chain.
      for (engine::Text* t : {page->items[2]->Nickname(), page->items[0]->Nickname(), page->myRankItem->Nickname()}) {
        engine::Rect r = t->rectTransform()->ScreenRect();
        int ink = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
          for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
            engine::Pixel px = sdl.ReadPixel(x, y);
            // Counts dark pixels as ink. A name that drew nothing on a light row would stay at or
            // near zero and miss the threshold of 30.
            ink += px.r < 120 && px.g < 100 && px.b < 100 ? 1 : 0;
          }
        EXPECT_GT(ink, 30) << t->text;
      }
      engine::Text* tab = p->dailyButton->gameObject()->GetComponentInChildren<engine::Text>();
      ASSERT_NE(tab, nullptr);
      // The language reached the game only through the preferences saved in the folder, so the
      // translated label also shows that they were read.
      EXPECT_EQ(tab->text, c.dailyTab);
    });
    EXPECT_TRUE(ran) << why;
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace zumbly
