// The popups over a real board scene, headless: the framework's pause and hold-off rules, the
// game-over popup (score roll, the box's picture, the coin gift), the small dialogs, the quit
// confirmation, and the coins that fly to the shop button.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "content/desktop_share.h"
#include "content/hud_content.h"
#include "content/popup_content.h"
#include "engine/engine.h"
#include "engine/png.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/coin.h"
#include "game/game_manager.h"
#include "game/in_game.h"
#include "game/object_pool.h"
#include "game/sfx.h"
#include "presentation/tween.h"
#include "services/services.h"
#include "support/popups_fixture.h"
#include "text/localization_table.h"
#include "ui/popup_gameover.h"
#include "ui/popups.h"
#include "support/scratch_dir.h"

using namespace zumbly;
using engine::Vector3;

namespace {

using zumbly::testing::Texts;

// A share service whose picture folder is a test's own, so the popup reads what the test wrote.
class FolderSharing : public ShareService {
 public:
  explicit FolderSharing(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // The popup looks for its picture here, so a file written into this folder under the current
  // file name is what it will load.
  std::filesystem::path CacheDir() const override { return dir_; }
  // Sets the inherited name without taking a picture, so a test can point the popup at a file that
  // is absent or unreadable.
  void SetFileName(const std::string& n) { fileName_ = n; }
  int shares = 0;
  std::string subject, text, url;
  // Records the call in place of sharing. The first argument, the picture's name, is dropped; the
  // three texts keep only the latest call's values, while shares counts them all.
  void ShareScreenshot(const std::string&, const std::string& s, const std::string& t, const std::string& u) override {
    ++shares;
    subject = s;
    text = t;
    url = u;
  }

 private:
  std::filesystem::path dir_;
};

// A board scene with its time and its share folder under the test's control. The two raw pointers
// only observe: the engine is handed the clock and the sharing slot the service, so neither is
// deleted here.
struct PopupScene : zumbly::testing::PopupsFixture {
  engine::ManualClock* clock = nullptr;
  FolderSharing* sharing = nullptr;
  zumbly::test::ScratchDir scratch;
  std::filesystem::path dir;

  PopupScene() : PopupsFixture(7) {
    // The pointer is taken before the move, because the unique_ptr is null afterwards. From here
    // wall-clock time changes when a test calls Advance, which lets the gift tests expect exact
    // ticks.
    auto c = std::make_unique<engine::ManualClock>(std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 55));
    clock = c.get();
    engine.SetClock(std::move(c));
    dir = scratch / "shared";
    std::filesystem::create_directories(dir);
    auto s = std::make_unique<FolderSharing>(dir);
    sharing = s.get();
    SetSharing(std::move(s));
  }
  // A destructor's body runs before its members and base are destroyed, so the service is taken
  // out while the scratch folder and the engine still exist.
  ~PopupScene() { SetSharing(nullptr); }
  PopupManager& pm() { return *PopupManager::Instance(); }
  // Writes a picture of one flat colour, four bytes a pixel: the first byte of each is red and the
  // other three stay 255. A failed ASSERT in here leaves only this helper, so the calling test
  // would run on.
  void WritePicture(const std::string& name, int w, int h, uint8_t red) {
    // The width is widened before multiplying, so the byte count is worked out in size_t. A 90 x
    // 120 picture takes 43,200 bytes.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = red;
    ASSERT_TRUE(engine::WritePng(dir / (name + ".png"), px.data(), w, h));
  }
};

}  // namespace

// ------------------------------------------------------------------ framework

TEST(PopupFramework, OpeningTwicePausesOnceAndClosingResumesAndHoldsTouchesOff) {
  PopupScene s;
  Popup* review = s.popups.review;
  int opened = 0, closed = 0;
  engine::Subscription o = review->OnOpen().SubscribeLambda([&] { ++opened; });
  engine::Subscription c = review->OnClose().SubscribeLambda([&] { ++closed; });
  ASSERT_EQ(s.gm->pauseCount(), 0);
  // Opening returns the popup itself. The second call finds it already open and must add neither
  // an event nor a pause, otherwise the single close further down would leave the board stopped.
  EXPECT_EQ(s.pm().OpenPopup(PopupKind::PopupReview), review);
  s.pm().OpenPopup(PopupKind::PopupReview);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(s.gm->pauseCount(), 1);
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  EXPECT_TRUE(PopupManager::IsAnyPopupOpen());

  ClearRequestedSfx();
  s.pm().ClosePopup(PopupKind::PopupReview);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(s.gm->pauseCount(), 0);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_EQ(RequestedSfx(), std::vector<std::string>{"close"});
  // Closing starts a hold-off of 30 frames, so that the touch which closed the popup does not also
  // drop a piece.
  EXPECT_EQ(s.gm->UITouchCount(), 30);

  // A drop tapped now is held off until the count has run out.
  const int drops = s.gm->dropCount();
  // Three taps of four frames each take 12 frames, well inside the 30, so none of them may drop a
  // piece.
  for (int i = 0; i < 3; ++i) {
    s.finger.pos = {540, 1200};
    s.finger.down = true;
    s.Frames(2);
    s.finger.down = false;
    s.Frames(2);
  }
  EXPECT_EQ(s.gm->dropCount(), drops);
  // With the 12 frames already spent this makes 52, past the 30, so the next tap counts again.
  s.Frames(40);
  s.finger.down = true;
  s.Frames(2);
  s.finger.down = false;
  s.Frames(2);
  EXPECT_EQ(s.gm->dropCount(), drops + 1);
}

TEST(PopupFramework, CloseAllLeavesTheLoadingRingOpenAndItNeverPausesOrSounds) {
  PopupScene s;
  s.pm().OpenPopup(PopupKind::PopupLoading);
  EXPECT_EQ(s.gm->pauseCount(), 0);  // the loading ring does not stop the board
  s.pm().OpenPopup(PopupKind::PopupAlert);
  s.pm().OpenPopup(PopupKind::PopupReview);
  // Pauses are counted per popup: the alert and the review add one each and the ring adds none.
  // Time runs again only when the count is back at zero.
  EXPECT_EQ(s.gm->pauseCount(), 2);
  ClearRequestedSfx();
  s.pm().CloseAllPopup();
  EXPECT_TRUE(s.pm().IsOpenPopup(PopupKind::PopupLoading));
  EXPECT_FALSE(s.pm().IsOpenPopup(PopupKind::PopupAlert));
  EXPECT_FALSE(s.pm().IsOpenPopup(PopupKind::PopupReview));
  EXPECT_EQ(s.gm->pauseCount(), 0);
  // One close sound a popup that was open, none for the kinds that were not.
  EXPECT_EQ(RequestedSfx(), (std::vector<std::string>{"close", "close"}));
  ClearRequestedSfx();
  s.pm().ClosePopup(PopupKind::PopupLoading);
  EXPECT_FALSE(s.pm().IsOpenPopup(PopupKind::PopupLoading));
  EXPECT_TRUE(RequestedSfx().empty());
  // The ring turns on real time while it shows.
  s.pm().OpenPopup(PopupKind::PopupLoading);
  float before = s.popups.loading->ring->transform()->localEulerAngles().z;
  s.Frames(5);
  EXPECT_NE(s.popups.loading->ring->transform()->localEulerAngles().z, before);
}

TEST(PopupFramework, WithoutAContainerNothingOpens) {
  PopupScene s;
  s.pm().SetContainer(nullptr);
  // The caller gets null rather than a popup, and closing the same kind afterwards has to be
  // harmless too.
  EXPECT_EQ(s.pm().OpenPopup(PopupKind::PopupGameover), nullptr);
  s.pm().ClosePopup(PopupKind::PopupGameover);
  EXPECT_FALSE(PopupManager::IsAnyPopupOpen());
}

TEST(PopupFramework, QuitConfirmationYesQuitsAndNoReturnsToTheGame) {
  PopupScene s;
  // Opened on the popup itself rather than through the manager; the pause is still taken, so it
  // belongs to opening and not to the manager's call.
  s.popups.quit->Open();
  EXPECT_EQ(s.gm->pauseCount(), 1);
  s.Tap(s.popups.quit->noButton);
  EXPECT_FALSE(s.popups.quit->IsOpen());
  EXPECT_FALSE(s.engine.quitRequested());
  EXPECT_EQ(s.gm->pauseCount(), 0);

  // One frame more than the 30-frame hold-off that closing began, so the second round starts
  // clean.
  s.Frames(31);
  s.popups.quit->Open();
  s.Tap(s.popups.quit->yesButton);
  EXPECT_TRUE(s.engine.quitRequested());
  // Quitting has to store the board first; any non-empty text under the key is accepted as proof.
  EXPECT_FALSE(engine::PlayerPrefs::GetString(GameManager::kGameDataKey, "").empty()) << "the board was saved";
}

// ------------------------------------------------------------------ game over

TEST(PopupGameover, SlidesInThenRollsEachDigitAtItsOwnSpeedAndSettlesOnTheScore) {
  PopupScene s;
  s.assets.score.SetValue(1234);
  PopupGameover* p = s.popups.gameover;
  s.pm().OpenPopup(PopupKind::PopupGameover);
  EXPECT_EQ(p->scoreText->text, "1234");
  EXPECT_FALSE(p->rolling());
  // The roll waits for the slide-in's end.
  int frames = 0;
  // The limit of 120 frames keeps a roll that never starts from hanging the test; the ASSERT after
  // the loop then reports it.
  while (!p->rolling() && frames < 120) {
    s.Frames(1);
    ++frames;
  }
  ASSERT_TRUE(p->rolling());
  EXPECT_FLOAT_EQ(p->tween->rectTransform->anchoredPosition.y, 0.0f);
  // The first frame of the roll showed 1,2,3,4; each frame after adds 1,2,3,4 again, mod 10.
  EXPECT_EQ(p->scoreText->text, "1234");
  s.Frames(1);
  EXPECT_EQ(p->scoreText->text, "2468");
  // Each digit wraps by itself with no carry: the last goes 4, 8, 12 and shows 2, giving 3692.
  // Adding 1234 as a whole number would have shown 3702.
  s.Frames(1);
  EXPECT_EQ(p->scoreText->text, "3692");
  // Together with the two single frames this is 49 frames into the roll, about 0.82 s at 60 frames
  // a second, and it still runs; two more and it must be over.
  s.Frames(47);
  EXPECT_TRUE(p->rolling());
  s.Frames(2);
  EXPECT_FALSE(p->rolling());
  EXPECT_EQ(p->scoreText->text, "1234");
  // The light turns on real time while the board is paused.
  float z = p->lightEffect->transform()->localEulerAngles().z;
  s.Frames(3);
  EXPECT_NE(p->lightEffect->transform()->localEulerAngles().z, z);
  // Time was stopped throughout, so the slide-in and the roll cannot depend on scaled time; if
  // they did, the popup would never settle.
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
}

TEST(PopupGameover, ShowsTheBoxPictureAndKeepsThePreviousOneWhenTheFileIsMissingOrBroken) {
  PopupScene s;
  PopupGameover* p = s.popups.gameover;
  // Name and file have to be in place before the popup opens, since opening is when it reads the
  // picture.
  s.sharing->SetFileName("screenshot_first");
  s.WritePicture("screenshot_first", 90, 120, 200);
  s.pm().OpenPopup(PopupKind::PopupGameover);
  const engine::Sprite* first = p->screenshot();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(p->screenshotImage->sprite, first);
  EXPECT_EQ(first->texture->width, 90);
  // The frame took the picture's 3:4 shape, the picture sits 45 units inside it.
  engine::Vector2 frame = p->screenshotPanel->sizeDelta;
  // The picture is 90 wide and 120 high, and 90 / 120 = 0.75.
  EXPECT_NEAR(frame.x / frame.y, 0.75f, 0.001f);
  EXPECT_EQ(p->screenshotImage->rectTransform()->sizeDelta, (engine::Vector2{frame.x - 45, frame.y - 45}));
  s.pm().ClosePopup(PopupKind::PopupGameover);

  for (const char* broken : {"missing", "corrupt"}) {
    s.sharing->SetFileName(std::string("screenshot_") + broken);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the popup opens. The "missing" round writes nothing and so covers the absent file.
    if (std::string(broken) == "corrupt") std::ofstream(s.dir / "screenshot_corrupt.png") << "not a png at all";
    s.pm().OpenPopup(PopupKind::PopupGameover);
    EXPECT_EQ(p->screenshotImage->sprite, first) << broken;
    s.pm().ClosePopup(PopupKind::PopupGameover);
  }
}

TEST(PopupGameover, RestartStartsANewGameAndShareHandsOverTheLocalizedTexts) {
  PopupScene s;
  s.assets.score.SetValue(77);
  s.pm().OpenPopup(PopupKind::PopupGameover);
  s.Frames(40);
  s.Tap(s.popups.gameover->shareButton);
  EXPECT_EQ(s.sharing->shares, 1);
  EXPECT_EQ(s.sharing->subject, "Zumbly");
  EXPECT_EQ(s.sharing->url, "https://zumbly.example/get");
  EXPECT_FALSE(s.sharing->text.empty());
  ClearRequestedSfx();
  s.Tap(s.popups.gameover->restartButton);
  EXPECT_FALSE(s.popups.gameover->IsOpen());
  EXPECT_EQ(s.assets.score.Value(), 0);
  EXPECT_EQ(s.gm->pauseCount(), 0);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  // Looked for anywhere in the list rather than compared as a whole, because closing the popup
  // asks for a sound of its own.
  EXPECT_NE(std::find(RequestedSfx().begin(), RequestedSfx().end(), "button"), RequestedSfx().end());
}

TEST(PopupGameover, GiftsPayFiveHundredCoinsThreeTimesADayAndTheWindowStartsAtTheFirst) {
  PopupScene s;
  PopupGameover* p = s.popups.gameover;
  s.assets.coin.SetValue(40);
  s.pm().OpenPopup(PopupKind::PopupGameover);
  EXPECT_TRUE(p->redDot->gameObject()->activeSelf());
  EXPECT_FALSE(p->rewardTimeText->gameObject()->activeSelf());
  EXPECT_EQ(p->coinRewardCountText->text, "3");

  // The manual clock stands still between this line and the gift, so the stored time can be
  // compared exactly.
  const int64_t first = s.engine.clock().LocalTicks();
  p->GrantGift();
  EXPECT_EQ(s.assets.coinRewardTime.Value(), first);
  EXPECT_EQ(s.assets.coin.Value(), 540);
  // The previous total stays at 40 while the new one is already 540; the counter on screen starts
  // from the former and catches up.
  EXPECT_EQ(s.assets.coinPrev.Value(), 40);
  EXPECT_EQ(p->coinRewardCountText->text, "2");
  // A gift at count 2 leaves the window where it began.
  s.clock->Advance(std::chrono::hours(1));
  p->GrantGift();
  EXPECT_EQ(s.assets.coinRewardTime.Value(), first);
  p->GrantGift();
  EXPECT_EQ(s.assets.coinRewardCount.Value(), 0);
  p->GrantGift();  // none left: nothing more
  EXPECT_EQ(s.assets.coin.Value(), 40 + 3 * 500);
  s.Frames(2);
  EXPECT_FALSE(p->redDot->gameObject()->activeSelf());
  EXPECT_TRUE(p->rewardTimeText->gameObject()->activeSelf());
  // The window lasts 24 hours from the first gift and one hour has gone by, which leaves 23. The
  // two later gifts must not have moved its start.
  EXPECT_EQ(p->rewardTimeText->text, "23:00:00");
  // Once the day is over, the gifts are full again.
  s.clock->Advance(std::chrono::hours(23) + std::chrono::seconds(1));
  s.Frames(1);
  EXPECT_EQ(s.assets.coinRewardCount.Value(), 3);
  EXPECT_TRUE(p->redDot->gameObject()->activeSelf());
}

TEST(PopupGameover, TheGiftButtonGoesThroughTheRewardedAdAndTheCoinsFlyToTheCounter) {
  PopupScene s;
  s.pm().OpenPopup(PopupKind::PopupGameover);
  s.Frames(40);
  s.Tap(s.popups.gameover->coinRewardButton);
  EXPECT_EQ(s.assets.coin.Value(), 500);
  EXPECT_EQ(s.gm->coinTexts().back(), 500);
  // The coins are credited at once, but the counter waits for the flying ones to land, so it still
  // shows 0 here.
  EXPECT_EQ(s.hud.inGame->shownCoins(), 0);
  // The coins land on the paused board's shop button and the counter counts up to the total.
  s.Frames(240);
  EXPECT_EQ(s.hud.inGame->shownCoins(), 500);
  EXPECT_EQ(s.hud.inGame->coinText->text, "500");
  EXPECT_EQ(s.assets.coinPrev.Value(), 500);
}

TEST(PopupGameover, StoredGiftValuesOutOfRangeArePutRight) {
  struct Case {
    int count;
    // A tick is 100 nanoseconds, ten million to the second. The -10 in the first two cases is thus
    // a microsecond ago: valid, and well within the day.
    int64_t timeFromNow;  // ticks; the stored time is now + this
    int wantCount;
    bool timeIsNow;
  } cases[] = {
      {7, -10, 3, false},                  // too many: three
      {-2, -10, 0, false},                 // negative: none
      {1, 5LL * 3600 * 10'000'000, 1, true},  // in the future: the window starts now
  };
  for (const Case& c : cases) {
    PopupScene s;
    const int64_t now = s.engine.clock().LocalTicks();
    s.assets.coinRewardCount.SetValue(c.count);
    // Both values are stored before opening, because opening is what checks them. A start five
    // hours ahead, if kept, would lock the gifts for 29 hours instead of 24.
    s.assets.coinRewardTime.SetValue(now + c.timeFromNow);
    s.pm().OpenPopup(PopupKind::PopupGameover);
    EXPECT_EQ(s.assets.coinRewardCount.Value(), c.wantCount) << c.count;
    if (c.timeIsNow) {
      EXPECT_EQ(s.assets.coinRewardTime.Value(), now);
    }
  }
  // Gifts taken but no readable time: full again rather than locked for ever.
  PopupScene s;
  s.assets.coinRewardCount.SetValue(1);
  s.assets.coinRewardTime.SetValue(0);
  s.pm().OpenPopup(PopupKind::PopupGameover);
  EXPECT_EQ(s.assets.coinRewardCount.Value(), 3);
}

TEST(PopupGameover, CountdownFormat) {
  // Eight characters of hh:mm:ss and the closing zero.
  std::array<char, 9> out{};
  const int64_t second = 10'000'000;
  FormatCountdown(0, out);
  EXPECT_STREQ(out.data(), "00:00:00");
  // 86,398 seconds, two short of a full day. The 64-bit factor makes the whole product 64-bit; at
  // ten million ticks a second it would not fit in 32.
  FormatCountdown((23 * 3600 + 59 * 60 + 58) * second, out);
  EXPECT_STREQ(out.data(), "23:59:58");
  // A window that has already ended gives a negative remainder, which shows as zero and not with a
  // minus sign.
  FormatCountdown(-5 * second, out);
  EXPECT_STREQ(out.data(), "00:00:00");
}

TEST(PopupGameover, TheGameOverSequenceOpensItAndTheReviewOnTheThirdGame) {
  PopupScene s;
  // Two games are already counted, so this game over makes it three, the count at which the review
  // is asked for.
  s.assets.cloudData.ClearCount = 2;
  s.gm->GameOver();
  s.Frames(90);
  EXPECT_TRUE(s.pm().IsOpenPopup(PopupKind::PopupGameover));
  EXPECT_TRUE(s.pm().IsOpenPopup(PopupKind::PopupReview));
  EXPECT_EQ(s.assets.cloudData.ClearCount, 3);
  s.Tap(s.popups.review->evaluateButton);
  EXPECT_TRUE(s.assets.cloudData.Review);
  EXPECT_FALSE(s.pm().IsOpenPopup(PopupKind::PopupReview));
  EXPECT_TRUE(s.pm().IsOpenPopup(PopupKind::PopupGameover));
}

TEST(PopupGameover, TheReviewWaitsUntilNoLastChanceQuestionOrSequenceIsOpen) {
  struct Case {
    const char* what;
    // Each pair puts one blocking state in place and lifts it again. They take the scene as an
    // argument because every case runs in a new one.
    std::function<void(PopupScene&)> open, close;
  };
  const Case cases[] = {
      {"the last-chance popup", [](PopupScene& s) { s.pm().OpenPopup(PopupKind::PopupLastChance); },
       [](PopupScene& s) { s.pm().ClosePopup(PopupKind::PopupLastChance); }},
      {"the last-chance sequence", [](PopupScene& s) { s.gm->SetLastChanceSequenceFlag(true); },
       [](PopupScene& s) { s.gm->SetLastChanceSequenceFlag(false); }},
      {"picking the last chance's piece", [](PopupScene& s) { s.gm->SetDuringLastChance(true); },
       [](PopupScene& s) { s.gm->SetDuringLastChance(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PopupScene s;
    s.assets.cloudData.ClearCount = 2;
    c.open(s);
    s.gm->GameOver();
    s.Frames(90);
    EXPECT_TRUE(s.pm().IsOpenPopup(PopupKind::PopupGameover));
    EXPECT_FALSE(s.pm().IsOpenPopup(PopupKind::PopupReview));
    // Half a second more, to tell a review that is held back from one that is merely late.
    s.Frames(30);
    EXPECT_FALSE(s.pm().IsOpenPopup(PopupKind::PopupReview));
    c.close(s);
    // The review was postponed, not dropped: once the block is gone it appears within two frames,
    // with no second game over.
    s.Frames(2);
    EXPECT_TRUE(s.pm().IsOpenPopup(PopupKind::PopupReview));
  }
}

// ------------------------------------------------------------------ small dialogs

TEST(PopupAlert, OneButtonAlertShowsOkAndCloseAndEachOpeningsHandlersFireOnce) {
  PopupScene s;
  auto* alert = static_cast<PopupAlert*>(s.pm().OpenPopup(PopupKind::PopupAlert));
  ASSERT_EQ(alert, s.popups.alert);
  alert->SetText("Title", "Body");
  alert->SetNoButton(false);
  EXPECT_TRUE(alert->okButton->gameObject()->activeSelf());
  EXPECT_TRUE(alert->closeButton->gameObject()->activeSelf());
  EXPECT_FALSE(alert->noButton->gameObject()->activeSelf());
  EXPECT_EQ(alert->text1->text, "Title");
  // All three buttons have a listener, so the list shows both that the tapped one fired and that
  // the other two kept silent.
  std::vector<std::string> heard;
  alert->OnYesButtonClick().AddLambda([&] { heard.push_back("yes1"); });
  alert->OnNoButtonClick().AddLambda([&] { heard.push_back("no1"); });
  alert->OnCloseButtonClick().AddLambda([&] { heard.push_back("close1"); });
  s.Tap(alert->closeButton);
  EXPECT_EQ(heard, std::vector<std::string>{"close1"});
  EXPECT_FALSE(alert->IsOpen());

  s.Frames(31);
  s.pm().OpenPopup(PopupKind::PopupAlert);
  alert->SetNoButton(true);
  // Listeners are added after opening, for that opening only. If "yes1" had survived from the
  // first one, the tap below would record it beside "yes2".
  alert->OnYesButtonClick().AddLambda([&] { heard.push_back("yes2"); });
  s.Tap(alert->okButton);
  EXPECT_EQ(heard, (std::vector<std::string>{"close1", "yes2"}));
}

TEST(PopupNetworkStatus, ModesShowTheirTextAndOkStartsANewGameOrQuits) {
  PopupScene s;
  auto* n = s.popups.networkStatus;
  s.pm().OpenPopup(PopupKind::PopupNetworkStatus);
  EXPECT_EQ(n->mode, 0);
  n->SetMode(1);
  EXPECT_FALSE(n->text1->gameObject()->activeSelf());
  EXPECT_TRUE(n->text2->gameObject()->activeSelf());
  n->SetMode(5);  // unknown: the labels stay
  EXPECT_TRUE(n->text2->gameObject()->activeSelf());
  n->SetMode(0);
  EXPECT_TRUE(n->text1->gameObject()->activeSelf());
  s.assets.score.SetValue(99);
  // The same button does different things by mode: in mode 0 it starts a new game, which brings
  // the score from 99 to 0, and in mode 1 it quits.
  s.Tap(n->okButton);
  EXPECT_EQ(s.assets.score.Value(), 0);
  EXPECT_FALSE(n->IsOpen());
  EXPECT_FALSE(s.engine.quitRequested());

  s.Frames(31);
  s.pm().OpenPopup(PopupKind::PopupNetworkStatus);
  n->SetMode(1);
  s.Tap(n->okButton);
  EXPECT_TRUE(s.engine.quitRequested());
}

// ------------------------------------------------------------------ coins

TEST(Coin, LaunchedNearTheTargetFliesStraightAndLandsWithoutOvershooting) {
  PopupScene s;
  const Vector3 target = s.hud.inGame->LiveShopButtonPosition();
  const Vector3 start{target.x - 300, target.y + 200, 0};  // 360 units away: inside the homing range
  s.gm->CreateCoin(start);
  const auto* list = s.scene.pool->FreeList(ObjectPoolKind::Coin);
  Coin* coin = nullptr;
  std::vector<Coin*> all;
  s.engine.FindObjectsOfType<Coin>(all);
  // The pool also keeps coins at rest, so the launched one is told apart by its flight.
  for (Coin* c : all)
    if (c->flying()) coin = c;
  ASSERT_NE(coin, nullptr);
  auto* rt = coin->GetComponent<engine::RectTransform>();
  int arrived = 0;
  coin->OnCoinArrived().AddLambda([&] { ++arrived; });
  const float d0 = std::hypot(target.x - start.x, target.y - start.y);
  float last = d0;
  int frames = 0;
  while (coin->flying() && frames < 200) {
    s.Frames(1);
    ++frames;
    // The landing frame is left out, since the checks below hold for a coin still on its way.
    if (!coin->flying()) break;
    Vector3 at = rt->ScreenPosition();
    // On the straight line from the start to the target, and always nearer.
    float cross = (at.x - start.x) * (target.y - start.y) - (at.y - start.y) * (target.x - start.x);
    // The cross product over the line's length is the coin's distance from the line. From the
    // start the target lies at (300, -200): a coin at (30, -20) gives 0, while one at (30, -19)
    // gives -300 / 360.6, about -0.83, and fails.
    EXPECT_NEAR(cross / d0, 0.0f, 0.5f);
    float d = std::hypot(target.x - at.x, target.y - at.y);
    // Strictly nearer each frame, so a coin that flew past the target and turned back would fail
    // here.
    EXPECT_LT(d, last);
    last = d;
  }
  EXPECT_EQ(arrived, 1);
  // 1500 units a second: 360 units take about 0.24 s, plus the frame it waits first.
  EXPECT_GE(frames, 14);
  EXPECT_LE(frames, 17);
  // Landing clears the listeners; the coin is reused from the pool, and a leftover one would be
  // called again on its next flight.
  EXPECT_EQ(coin->OnCoinArrived().ListenerCount(), 0u);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(s.hud.inGame->redDot->activeSelf());
}

TEST(CoinText, AnUnscaledTextCountsThroughAPauseAndAScaledOneWaits) {
  PopupScene s;
  s.gm->CreateCoinText({500, 900, 0}, 250, true, false, false);
  s.gm->CreateCoinText({500, 900, 0}, 250, false, false, false);
  std::vector<CoinText*> texts;
  s.engine.FindObjectsOfType<CoinText>(texts);
  ASSERT_EQ(texts.size(), 2u);
  // The order in which the search returns the two is not relied on; the flag decides which is
  // which.
  CoinText* unscaled = texts[0]->unscaled ? texts[0] : texts[1];
  CoinText* scaled = unscaled == texts[0] ? texts[1] : texts[0];
  EXPECT_EQ(unscaled->GetComponent<engine::Text>()->text, "+250");
  s.gm->Pause();
  s.Frames(100);  // 1.67 s of real time
  EXPECT_FALSE(unscaled->gameObject()->activeSelf()) << "back in the pool";
  EXPECT_TRUE(scaled->gameObject()->activeSelf());
  s.gm->Resume();
  // The same 100 frames that finished the unscaled text now finish this one, so it was only
  // waiting and had not been lost.
  s.Frames(100);
  EXPECT_FALSE(scaled->gameObject()->activeSelf());
}

// ------------------------------------------------------------------ sharing on the desktop

TEST(DesktopSharing, SharingPutsTheBoxPictureAndTheTextsInTheSharedFolder) {
  zumbly::test::ScratchDir scratch;
  const std::filesystem::path& data = scratch.path();
  // Comes before the service is used, because its cache and shared folders lie under this data
  // folder.
  ASSERT_TRUE(engine::PlayerPrefs::OpenDataDir(data));
  {
    DesktopSharing share(nullptr);  // no window: nothing to cut a picture from
    EXPECT_EQ(share.CacheDir(), data / "cache");
    // The name is remembered even though no picture could be taken, so sharing still knows what to
    // call its files.
    share.TakeScreenshot("screenshot_a", nullptr);
    EXPECT_EQ(share.FileName(), "screenshot_a");
    EXPECT_FALSE(std::filesystem::exists(data / "cache" / "screenshot_a.png"));
    // Without its picture the texts are shared alone.
    share.ShareScreenshot("screenshot_a", "Zumbly", "Look!", "https://zumbly.example/get");
    EXPECT_FALSE(std::filesystem::exists(data / "shared" / "screenshot_a.png"));
    std::ifstream text(data / "shared" / "screenshot_a.txt");
    // The text file holds one item a line, in this order. Were the file absent, the reads would
    // leave the strings empty and the comparisons would fail.
    std::string subject, body, url;
    std::getline(text, subject);
    std::getline(text, body);
    std::getline(text, url);
    EXPECT_EQ(subject, "Zumbly");
    EXPECT_EQ(body, "Look!");
    EXPECT_EQ(url, "https://zumbly.example/get");

    std::vector<uint8_t> px(4 * 4 * 4, 200);
    // Put straight into the cache, as a taken picture would be, so that the copying can be tested
    // without a window.
    ASSERT_TRUE(engine::WritePng(data / "cache" / "screenshot_b.png", px.data(), 4, 4));
    share.ShareScreenshot("screenshot_b", "Zumbly", "Look!", "https://zumbly.example/get");
    auto copied = engine::ReadPng(data / "shared" / "screenshot_b.png");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->width, 4);
  }
  // The store is let go before the scratch folder is removed at the end of the test, so later
  // tests do not save into a folder that is gone.
  engine::PlayerPrefs::SetStore(nullptr);
}
