// The ad manager against the house-ad network, on the engine's scripted clock: every frame is
// an exact step of real time, so latencies, the 1 s waits, countdowns and retry delays are exact.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/ad_content.h"
#include "content/autoplay_bot.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"
#include "game/game_manager.h"
#include "services/ad_manager.h"
#include "services/event_log.h"
#include "services/house_ads.h"
#include "services/services.h"
#include "ui/popup.h"
#include "ui/scene_controller.h"

namespace zumbly {
namespace {

namespace fs = std::filesystem;
// A float step; Seconds() divides by it and rounds, so rounding noise in the quotient does not
// cost a frame.
constexpr float kDt = 1.0f / 60.0f;

// An engine with what the manager looks at: a scene controller in "InGame", a resting game
// controller, one plain popup per kind, and the manager with its house network.
struct AdFixture {
  // The raw pointers below are borrowed from the scene built in the constructor. The fixture
  // deletes none of them, so nothing may use them once the engine member is gone.
  engine::Engine engine;
  AdManager* manager = nullptr;
  HouseAds* ads = nullptr;
  HouseAdScreen* screen = nullptr;
  GameManager* gm = nullptr;
  std::vector<Popup*> popups;

  // The order counts: the log is emptied first so that tests see only their own messages, the
  // clock is scripted before anything is built, and one frame runs before the test gets the
  // fixture.
  explicit AdFixture(HouseAdFill fill, HouseAdTimes times = FastTimes(), fs::path events = {}) {
    engine::Log::Clear();
    engine.SetClock(SimulatedClock());
    {
      // Everything the manager looks at is created in one scope, and the manager comes last, when
      // the popups are already in their container and the container is with its manager.
      engine::Engine::BuildScope build;
      engine::GameObject::Create("SceneController")->AddComponent<SceneController>();
      gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
      gm->SetEnabled(false);  // only read by the manager
      engine::GameObject* root = engine::GameObject::Create("Popups");
      auto* container = root->AddComponent<PopupContainer>();
      // Open() uses the kind's number as an index into this list, so there must be one popup per
      // kind, in enum order, and the list must be full before AssignKinds() goes over it.
      for (int k = 0; k < static_cast<int>(PopupKind::End); ++k) {
        engine::GameObject* p = engine::GameObject::Create("Popup", root->transform(), false);
        container->PopupList().push_back(p->AddComponent<Popup>());
      }
      container->AssignKinds();
      engine::GameObject::Create("PopupManager")->AddComponent<PopupManager>()->SetContainer(container);
      popups = container->PopupList();
      AdOptions o;
      o.fill = fill;
      o.times = times;
      // Shown ads stay until a test closes them, which is what lets WatchAndClose() press the real
      // button and the early-close test choose its own moment.
      o.autoClose = false;
      o.eventsPath = std::move(events);
      manager = BuildAdManager(o);
    }
    SceneController::Instance()->SetCurrentSceneName(kInGameScene);
    // The cast is unchecked and relies on BuildAdManager() having installed a HouseAds as its
    // mediation.
    ads = static_cast<HouseAds*>(manager->Mediation());
    screen = manager->gameObject()->GetComponent<HouseAdScreen>();
    Frames(1);
  }
  // Bid and load together take 0.05 + 0.1 = 0.15 s, so tests that run 0.3 or 0.5 s find the first
  // interstitial loaded. Raising these values means revisiting the waits in the tests.
  static HouseAdTimes FastTimes() {
    HouseAdTimes t;
    t.latency = 0.1f;
    t.slowLatency = 3.0f;
    t.interstitialCountdown = 0.5f;
    t.rewardedCountdown = 0.5f;
    t.bidLatency = 0.05f;
    return t;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kDt);
  }
  // Rounds to whole frames: 0.5 s is 30 frames and 1.1 s is 66.
  void Seconds(double s) { Frames(static_cast<int>(std::lround(s / kDt))); }
  double Now() const { return engine::Time::realtimeSinceStartup(); }
  bool Open(PopupKind k) const { return popups[static_cast<size_t>(k)]->IsOpen(); }
  // Past the start-up cooldown, with an interstitial and a rewarded ad loaded.
  void Ready() {
    while (Now() < 6.0) Frames(1);
    // A failed ASSERT leaves only this helper, which is why it must return void; the test that
    // called it runs on.
    ASSERT_TRUE(manager->IsInterLoaded());
    ASSERT_TRUE(manager->IsRewardedLoaded());
  }
  // Lets the shown ad run out and presses its close button.
  void WatchAndClose() {
    // The bound of 600 frames, 10 s, turns an ad that never becomes closable into a failure
    // instead of an endless loop. With FastTimes() the countdown needs about 30.
    for (int i = 0; i < 600 && !ads->CloseButtonShown(); ++i) Frames(1);
    ASSERT_TRUE(ads->CloseButtonShown());
    ASSERT_TRUE(screen->closeButton->gameObject()->activeInHierarchy());
    screen->closeButton->Press();
    // Gives work that is put off to the next frame, such as a reward callback, time to run before
    // the test looks.
    Frames(2);
  }
};

TEST(AdManager, StartsUpInOrderAndLoadsEveryFormat) {
  // Set before the fixture exists, because the start-up lines may come from its very first frames.
  // It is a global switch, so it goes back off once the lines are in.
  engine::Log::SetKeepInfo(true);
  AdFixture f(HouseAdFill::Fill);
  f.Seconds(0.5);
  engine::Log::SetKeepInfo(false);
  EXPECT_TRUE(f.manager->Initialized());
  std::vector<std::string> lines;
  for (const std::string& m : engine::Log::Messages(engine::LogLevel::Info))
    if (m.find("AMAZON") != std::string::npos || m.find("[MAX]") != std::string::npos) lines.push_back(m);
  // Comparing the whole list checks the order and that no line comes twice. The spelling is part
  // of the match and has to stay equal to what the code logs.
  EXPECT_EQ(lines, (std::vector<std::string>{"[ENTER AMAZON MANAGER INIT]", "[AMAZON NETWORK IS INITIALZIED] True",
                                             "[MAX]Initialzed: True"}));
  EXPECT_TRUE(f.manager->IsInterLoaded());
  EXPECT_TRUE(f.manager->IsRewardedLoaded());
  // The loaded banner shows itself, on the white the manager asked for.
  EXPECT_TRUE(f.manager->IsBannerOn());
  EXPECT_TRUE(f.ads->BannerVisible());
  EXPECT_TRUE(f.screen->banner->activeInHierarchy());
  EXPECT_EQ(f.ads->BannerBackground(), (engine::Color{1, 1, 1, 1}));
  // The first interstitial load waited for a bid and carries it; the rewarded one did not bid.
  EXPECT_EQ(f.ads->LocalExtra(f.manager->InterstitialAdUnitId(), AdMediation::kBidResponseKey).rfind("house-bid:", 0),
            0u);
  // An empty extra means the load went out without a bid; the interstitial above and the banner
  // below must each have one.
  EXPECT_TRUE(f.ads->LocalExtra(f.manager->RewardedAdUnitId(), AdMediation::kBidResponseKey).empty());
  EXPECT_FALSE(f.ads->LocalExtra(f.manager->BannerAdUnitId(), AdMediation::kBidResponseKey).empty());
}

// The cooldown runs from the request, not from the ad's appearance: no frame passes between the
// three calls, yet the second reports 4.9 s since the first. 5.4 - 0.5 = 4.9 is below 5 and
// refused; 5.5 - 0.5 = 5.0 is not below 5 and passes.
TEST(AdManager, InterstitialCooldownRefusesAt4_9AndShowsAt5) {
  AdFixture f(HouseAdFill::Fill);
  f.Seconds(0.3);
  ASSERT_TRUE(f.manager->IsInterLoaded());
  // Exact instants on the scripted clock (0.5 + 4.9 and 0.5 + 5.0 are exact floats).
  f.manager->interCooldown = 0;
  // Written straight into the clock because adding up 1/60 steps would not land on these instants
  // exactly.
  f.engine.timeState().realtime = 0.5;
  f.manager->ShowInterstitial();
  EXPECT_TRUE(f.manager->IsInterstitialAdPlaying());
  f.manager->interCooldown = 5;
  f.engine.timeState().realtime = 5.4;
  engine::Log::Clear();
  f.manager->ShowInterstitial();
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning,
                                    "[ShowInterstitial] Fail / Reason: cooldown / elapsed: 4.9 < cooldown: 5"))
      << (engine::Log::Entries().empty() ? "" : engine::Log::Entries().back().message);
  // Without this the refusal from 5.4 would still be in the log and fail the check that nothing
  // was refused at 5.5.
  engine::Log::Clear();
  f.engine.timeState().realtime = 5.5;
  f.manager->ShowInterstitial();
  EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Warning, "[ShowInterstitial] Fail"));
  EXPECT_TRUE(f.Open(PopupKind::PopupLoading));
  // 66 frames outlast the one-second wait under the loading popup, after which the popup is gone
  // and the ad is up.
  f.Seconds(1.1);
  EXPECT_FALSE(f.Open(PopupKind::PopupLoading));
  ASSERT_TRUE(f.ads->Current().has_value());
  EXPECT_TRUE(f.screen->card->activeInHierarchy());
}

TEST(AdManager, InterstitialGuardsRefuseInOrder) {
  // One row per reason to refuse: arrange brings the fixture into that state, and warning is the
  // part of the log message that must follow. The lambdas capture nothing, so they convert to
  // plain function pointers.
  struct Case {
    const char* name;
    void (*arrange)(AdFixture&);
    const char* warning;
  };
  const Case cases[] = {
      {"rewarded playing", [](AdFixture& f) { f.manager->ShowRewardedAd(); }, "Reason: Rewarded Ad is playing"},
      {"other scene", [](AdFixture&) { SceneController::Instance()->SetCurrentSceneName("Title"); },
       "Reason: current scene is Title"},
      {"last chance", [](AdFixture& f) { f.gm->SetLastChanceSequenceFlag(true); }, "Reason: last chance sequence"},
  };
  for (const Case& c : cases) {
    // A new fixture for each row, so a flag or scene name set by one cannot be the reason the next
    // is refused.
    AdFixture f(HouseAdFill::Fill);
    // With an ad loaded and the cooldown over, the arranged state is the only thing left that can
    // refuse.
    f.Ready();
    c.arrange(f);
    engine::Log::Clear();
    f.manager->ShowInterstitial();
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, c.warning)) << c.name;
    EXPECT_FALSE(f.manager->IsInterstitialAdPlaying()) << c.name;
  }
  AdFixture none(HouseAdFill::Empty);
  // Waits out the start-up cooldown too; otherwise that could be the reason logged instead of the
  // missing ad.
  none.Seconds(6);
  none.manager->ShowInterstitial();
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "Reason: Inter is not Loaded"));
}

// The manager's loaded flag stays true after the reload goes unanswered, so a second request
// passes the guards, raises the playing flag and opens the loading popup. Only after the wait does
// it find the network has nothing, and then both must be undone, or the game would believe an ad
// is running.
TEST(AdManager, AnInterstitialFoundNotReadyLeavesNothingPlaying) {
  AdFixture f(HouseAdFill::Fill);
  f.Ready();
  f.manager->ShowInterstitial();
  f.Seconds(1.1);
  ASSERT_TRUE(f.ads->Current().has_value());
  f.ads->SetFill(HouseAdFill::Empty);  // the next load is never answered
  f.WatchAndClose();
  EXPECT_FALSE(f.manager->IsInterstitialAdPlaying());
  EXPECT_EQ(f.gm->UITouchCount(), 30);
  EXPECT_TRUE(f.manager->IsInterLoaded());  // once loaded, always "loaded"
  // Clears the cooldown left by the first show, so that the request gets as far as the readiness
  // check.
  f.Seconds(5.1);
  f.manager->ShowInterstitial();
  EXPECT_TRUE(f.manager->IsInterstitialAdPlaying());
  f.Seconds(1.1);
  EXPECT_FALSE(f.ads->Current().has_value());
  EXPECT_FALSE(f.Open(PopupKind::PopupLoading));
  EXPECT_FALSE(f.manager->IsInterstitialAdPlaying());
  // With ads again, the next break shows one.
  f.ads->SetFill(HouseAdFill::Fill);
  // The load sent while the fill was Empty gets no answer, so no notice will lead to another; the
  // test has to ask for one itself.
  f.ads->LoadInterstitial(f.manager->InterstitialAdUnitId());
  f.Seconds(5.1);
  f.manager->ShowInterstitial();
  f.Seconds(1.1);
  EXPECT_TRUE(f.ads->Current().has_value());
}

TEST(AdManager, ReturnFromBackgroundOpensSettingsUnderTheInterstitialExceptInTheLastChance) {
  {
    AdFixture f(HouseAdFill::Fill);
    f.Ready();
    // Losing focus and a first "not paused" notice must not count as a return. Only a pause of
    // true followed by false does, as the next steps show.
    f.engine.SendApplicationFocus(false);
    f.engine.SendApplicationPause(false);  // the first notice after start
    EXPECT_FALSE(f.Open(PopupKind::PopupSettings));
    EXPECT_FALSE(f.manager->IsInterstitialAdPlaying());
    f.engine.SendApplicationPause(true);  // going away shows nothing
    EXPECT_FALSE(f.Open(PopupKind::PopupSettings));
    f.engine.SendApplicationPause(false);
    // Both popups are open as soon as the notice returns, with no frame in between; the ad itself
    // follows after the wait.
    EXPECT_TRUE(f.Open(PopupKind::PopupSettings));
    EXPECT_TRUE(f.Open(PopupKind::PopupLoading));
    f.Seconds(1.1);
    EXPECT_TRUE(f.ads->Current().has_value());
    EXPECT_TRUE(f.Open(PopupKind::PopupSettings));  // under the ad
  }
  {
    AdFixture f(HouseAdFill::Fill);
    f.Ready();
    f.gm->SetLastChanceSequenceFlag(true);
    f.engine.SendApplicationPause(true);
    f.engine.SendApplicationPause(false);
    EXPECT_FALSE(f.Open(PopupKind::PopupSettings));
    // Runs past the usual wait, so an ad that was merely late would be caught as well.
    f.Seconds(1.1);
    EXPECT_FALSE(f.ads->Current().has_value());
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "Reason: last chance sequence"));
  }
}

// Time from each failure notice to the next load request.
std::vector<double> RetryGaps(const std::vector<double>& loads) {
  std::vector<double> gaps;
  // Measured from request to request, which equals the retry delay only when failures come back at
  // once. Loads at 0, 2 and 6 give gaps of 2 and 4; an empty or single-entry list gives none.
  for (size_t i = 1; i < loads.size(); ++i) gaps.push_back(loads[i] - loads[i - 1]);
  return gaps;
}

TEST(AdManager, FailedLoadsRetryAfterGrowingDelaysAndASuccessStartsOver) {
  HouseAdTimes t = AdFixture::FastTimes();
  t.latency = 0;  // fails at the next tick, so the gaps are the delays (plus a frame)
  AdFixture f(HouseAdFill::Fail, t);
  // The delay doubles from 2 s and stops growing at 64. Eight requests make the seven gaps, 190 s
  // of simulated time.
  const double expected[] = {2, 4, 8, 16, 32, 64, 64};
  while (f.ads->LoadTimes(HouseAdFormat::Interstitial).size() < 8) f.Frames(1);
  std::vector<double> gaps = RetryGaps(f.ads->LoadTimes(HouseAdFormat::Interstitial));
  ASSERT_EQ(gaps.size(), 7u);
  // The tolerance is two and a half frames, about 0.04 s: one for the failure to be noticed and
  // some for the retry to land on a frame.
  for (size_t i = 0; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], expected[i], 2.5 * kDt) << "retry " << i + 1;
  std::vector<double> rewarded = RetryGaps(f.ads->LoadTimes(HouseAdFormat::Rewarded));
  // The loop above waits only for interstitial requests, so the rewarded list may be one shorter;
  // six gaps are all that is asked of it.
  ASSERT_GE(rewarded.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(rewarded[i], expected[i], 2.5 * kDt) << "rewarded retry " << i + 1;

  // The network recovers: the eighth try loads and the counter starts over.
  f.ads->SetFill(HouseAdFill::Fill);
  while (f.ads->LoadTimes(HouseAdFormat::Interstitial).size() < 9) f.Frames(1);
  f.Frames(2);
  EXPECT_EQ(f.manager->InterRetryCount(), 0);
  // The next failure waits 2 s again: show and close the ad, whose reload then fails.
  f.ads->SetFill(HouseAdFill::Fail);
  f.Seconds(5.1);
  f.manager->ShowInterstitial();
  f.Seconds(1.1);
  ASSERT_TRUE(f.ads->Current().has_value());
  f.WatchAndClose();
  // The count already includes the reload that closing the ad set off. If it is 10, that reload is
  // loads[9] and the retry after its failure is loads[10], so their distance is the first delay
  // again.
  const size_t before = f.ads->LoadTimes(HouseAdFormat::Interstitial).size();
  while (f.ads->LoadTimes(HouseAdFormat::Interstitial).size() < before + 1) f.Frames(1);
  const auto& loads = f.ads->LoadTimes(HouseAdFormat::Interstitial);
  EXPECT_NEAR(loads[before] - loads[before - 1], 2.0, 2.5 * kDt);
}

TEST(AdManager, ACoinRewardNotReadyFailsAndLeavesTheQueueAsItWas) {
  AdFixture f(HouseAdFill::Empty);
  f.Seconds(1);
  f.manager->AddRewardCallback(100, [] {});  // an older request still pending
  // Taken with the older id in it: the failing request must remove its own entry and no other.
  const std::vector<int32_t> before = f.manager->PendingRewardIds();
  int failed = 0, granted = 0;
  // Declared after the fixture, so the subscription goes away before the manager it listens to.
  // The counters it refers to are locals that outlive it.
  engine::Subscription s = f.manager->OnRewardedFailed().SubscribeLambda([&failed] { ++failed; });
  f.manager->ShowRewardedAd([&granted] { ++granted; });
  // Flag and popup come up in the call itself; whether an ad is ready is only looked at after the
  // wait.
  EXPECT_TRUE(f.manager->IsRewardedAdPlaying());
  EXPECT_TRUE(f.Open(PopupKind::PopupLoading));
  f.Seconds(1.1);
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(f.manager->IsRewardedAdPlaying());
  EXPECT_FALSE(f.Open(PopupKind::PopupLoading));
  EXPECT_EQ(f.manager->PendingRewardIds(), before);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "Reward Failed: IsRewardedAdReady False"));
  EXPECT_EQ(granted, 0);
}

TEST(AdManager, TwoCoinRewardsRunInRequestOrderOneFrameAfterTheirNotices) {
  AdFixture f(HouseAdFill::Fill);
  f.Ready();
  std::vector<std::pair<char, int64_t>> ran;
  std::vector<int64_t> notices;
  // Listens at the network itself, to have the frame of each notice independent of what the
  // manager does with it.
  engine::Subscription n = f.ads->rewarded.rewardReceived.SubscribeLambda(
      [&notices](const std::string&, const AdInfo&) { notices.push_back(engine::Time::frameCount()); });
  int closed = 0;
  engine::Subscription c = f.manager->OnRewardedClosed().SubscribeLambda([&closed] { ++closed; });
  for (char who : {'A', 'B'}) {
    // The letter is captured by value because the callback runs frames later and must keep the one
    // it was made with.
    f.manager->ShowRewardedAd([&ran, who] { ran.push_back({who, engine::Time::frameCount()}); });
    f.Seconds(1.1);
    ASSERT_TRUE(f.ads->Current().has_value()) << who;
    f.WatchAndClose();
    // A load takes 0.1 s, so twice that has the next ad ready for the second round.
    f.Seconds(0.2);  // the next rewarded ad loads
  }
  ASSERT_EQ(ran.size(), 2u);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(ran[0].first, 'A');
  EXPECT_EQ(ran[1].first, 'B');
  // A notice in frame 500 must run its callback in frame 501, neither inside the notice nor later.
  EXPECT_EQ(ran[0].second, notices[0] + 1);
  EXPECT_EQ(ran[1].second, notices[1] + 1);
  EXPECT_EQ(closed, 2);
  EXPECT_TRUE(f.manager->PendingRewardIds().empty());
}

TEST(AdManager, ARewardedAdClosedEarlyClosesButNeverPays) {
  AdFixture f(HouseAdFill::Fill);
  f.Ready();
  int granted = 0, closed = 0;
  engine::Subscription c = f.manager->OnRewardedClosed().SubscribeLambda([&closed] { ++closed; });
  f.manager->ShowRewardedAd([&granted] { ++granted; });
  f.Seconds(1.1);
  ASSERT_TRUE(f.ads->Current().has_value());
  EXPECT_FALSE(f.screen->closeButton->gameObject()->activeInHierarchy());  // not before the countdown
  // Closes at the network because the button is still hidden: the ad has been up for about 0.1 s
  // of its 0.5 s countdown.
  f.ads->Close();  // the viewer leaves the ad
  // Long enough that a reward paid late would still be counted.
  f.Seconds(1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(granted, 0);
  EXPECT_FALSE(f.manager->IsRewardedAdPlaying());
  // The request leaves the queue unpaid; left there, it could be paid by the next ad watched.
  EXPECT_TRUE(f.manager->PendingRewardIds().empty());
}

TEST(AdManager, ShowBannerTwiceShowsItOnce) {
  AdFixture f(HouseAdFill::Fill);
  f.Seconds(0.5);  // loaded: the loaded notice showed it
  ASSERT_EQ(f.ads->Shows(HouseAdFormat::Banner), 1);
  f.manager->HideBannerAd();
  // It is enough that one of the two is off, because no frame has run since the hide and the
  // screen object may still have to follow.
  EXPECT_FALSE(f.screen->banner->activeSelf() && f.ads->BannerVisible());
  f.manager->ShowBannerAd();
  f.manager->ShowBannerAd();
  // Shows() counts shows over the whole run: one from the loaded notice, one from the first call
  // here, and none from the repeated call.
  EXPECT_EQ(f.ads->Shows(HouseAdFormat::Banner), 2);
  f.Frames(1);
  EXPECT_TRUE(f.screen->banner->activeInHierarchy());
  // Destroyed and asked for again (a popup closing), it is made and shown anew.
  f.manager->DestroyBannerAd();
  f.Frames(1);
  EXPECT_FALSE(f.screen->banner->activeInHierarchy());
  // Asks through Ads() instead of the manager, and then allows time for the new banner to load.
  Ads().ShowBanner();
  f.Seconds(0.5);
  EXPECT_TRUE(f.screen->banner->activeInHierarchy());
}

TEST(AdManager, ABiddingNetworkThatCannotStartLeavesItOff) {
  // No application id: the stand-in network refuses to start, as a real one throws.
  engine::Engine e;
  engine::Log::Clear();
  AdManager* m = nullptr;
  HouseAds* house = nullptr;
  {
    engine::Engine::BuildScope build;
    // Built by hand instead of through the fixture, so that the services and the empty setting are
    // in place before the build scope ends.
    m = engine::GameObject::Create("Ads")->AddComponent<AdManager>();
    AdServices s;
    auto h = std::make_unique<HouseAds>(HouseAdFill::Fill, AdFixture::FastTimes());
    // Taken before the unique_ptr is moved away. The bidding object holds the same pointer, so the
    // mediation has to live as long as both are used.
    house = h.get();
    s.bidding = std::make_unique<HouseBidding>(house);
    s.mediation = std::move(h);
    m->SetServices(std::move(s));
    m->adSetting = AdSetting{};  // every id empty
  }
  for (int i = 0; i < 30; ++i) {
    e.Frame(kDt);
    // Here the test moves the network's clock on itself; the fixture's tests never call Tick().
    house->Tick(engine::Time::realtimeSinceStartup());
  }
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "[AMAZON MANAGER INIT] failed"));
  EXPECT_TRUE(m->IsInterLoaded());  // loaded straight from the mediation
  EXPECT_TRUE(house->LocalExtra("", AdMediation::kBidResponseKey).empty());
}

// ------------------------------------------------------------------ the events file

struct TempDir {
  fs::path path;
  TempDir() {
    // The process id keeps parallel test runs apart, and the object's address keeps directories
    // alive at the same time in one process apart.
    path = fs::temp_directory_path() / ("zumbly_ads_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(reinterpret_cast<uintptr_t>(this)));
    // An address can come round again, so anything left under the same name is cleared first.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(AdManager, EveryPaidImpressionIsReadBackFromTheEventsFile) {
  TempDir dir;
  const fs::path file = dir.path / "events.jsonl";
  {
    // The inner block ends the fixture, and with it the writing, before the file is read.
    AdFixture f(HouseAdFill::Fill, AdFixture::FastTimes(), file);
    f.Ready();  // the banner was paid
    f.manager->ShowInterstitial();
    f.Seconds(1.2);
    f.WatchAndClose();
  }
  std::vector<engine::Json> events = ReadEventLog(file);
  std::vector<engine::Json> impressions;
  for (const auto& e : events)
    if (e["name"] == "ad_impression") impressions.push_back(e);
  ASSERT_EQ(impressions.size(), 2u);
  const char* order[] = {"ad_platform", "ad_source", "ad_unit_name", "ad_format", "value", "currency"};
  for (const auto& e : impressions) {
    EXPECT_EQ(e["service"], "analytics");
    const engine::Json& p = e["parameters"];
    // Fatal, because the loop below indexes order[] with one entry for each parameter and has only
    // six.
    ASSERT_EQ(p.size(), 6u);
    size_t i = 0;
    // Compares keys by position, so the order in which the parameters are written is part of what
    // is fixed here.
    for (auto it = p.begin(); it != p.end(); ++it, ++i) EXPECT_EQ(it.key(), order[i]);
    EXPECT_EQ(p["ad_platform"], "AppLovin");
    EXPECT_EQ(p["currency"], "USD");
    EXPECT_TRUE(p["value"].is_number());
    EXPECT_GT(p["value"].get<double>(), 0.0);
    EXPECT_TRUE(e["time"].is_string());
  }
  EXPECT_EQ(impressions[0]["parameters"]["ad_format"], "BANNER");
  EXPECT_EQ(impressions[1]["parameters"]["ad_format"], "INTER");
  // Each has its attribution record, in the same order.
  int revenue = 0;
  // Each match adds 1. The && also keeps the currency from being looked up in events of other
  // names, which may not have one.
  for (const auto& e : events) revenue += e["name"] == "ad_revenue" && e["parameters"]["currency"] == "USD";
  EXPECT_EQ(revenue, 2);
}

TEST(AdManager, ABrokenOrUnwritableEventsFileIsLoggedAndPlayGoesOn) {
  TempDir dir;
  const fs::path torn = dir.path / "events.jsonl";
  {
    // The stream is a temporary and closes at the end of the statement, so both lines are on disk
    // before the log opens. The second breaks off in mid-word and has no newline.
    std::ofstream(torn) << "{\"service\":\"analytics\",\"name\":\"ad_impression\"}\n{\"service\":\"analy";
  }
  EventLog log(torn);
  // Emptied after the log was opened, so the "cut short" warning must come from the write.
  engine::Log::Clear();
  log.LogEvent("ad_impression", {{"ad_platform", std::string("AppLovin")}, {"value", 0.01}});
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "cut short"));
  std::vector<engine::Json> back = ReadEventLog(torn);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "line 2 is not a JSON object"));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1]["parameters"]["value"], 0.01);

  // A folder where the file should be: nothing can be written, once said, and the ads go on.
  const fs::path blocked = dir.path / "blocked";
  fs::create_directories(blocked);
  AdFixture f(HouseAdFill::Fill, AdFixture::FastTimes(), blocked);
  f.Ready();
  f.manager->ShowInterstitial();
  f.Seconds(1.2);
  f.WatchAndClose();
  int said = 0;
  // Counts the warnings, since the banner and the interstitial both try to write an event and only
  // one complaint may result.
  for (const auto& m : engine::Log::Messages(engine::LogLevel::Warning)) said += m.find("cannot be") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_FALSE(f.manager->IsInterstitialAdPlaying());
}

}  // namespace
}  // namespace zumbly
