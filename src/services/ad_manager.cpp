/*
 * Runs ads as a chain of notices: start-up copies the unit ids, readies the bidding network, then
 * subscribes to the mediation, whose initialised notice subscribes each format and makes its first
 * load request. Loaded, failed and hidden notices then keep the stock filled, with failed
 * full-screen loads queued for Update to retry. A show call raises a playing flag, puts up the
 * loading popup and waits about a second in a coroutine before asking whether an ad is ready.
 * Rewards are matched to requests through a queue and a map keyed by request id. An adapter at the
 * end offers all this to the game as an AdService.
 */
#include "services/ad_manager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/time.h"
#include "game/game_manager.h"
#include "services/platform.h"
#include "services/services.h"
#include "ui/popup.h"
#include "ui/scene_controller.h"

namespace zumbly {

AdManager* AdManager::instance = nullptr;

namespace {
// Update compares these names by content, while the queue stores only the pointer, so a name
// passed to Invoke must outlive its delay, as a string literal does.
constexpr const char* kLoadInterstitial = "LoadInterstitial";
constexpr const char* kLoadRewardedAd = "LoadRewardedAd";
constexpr const char* kBidPartner = "AppLovin MAX";

// With no popup manager alive the ad flow carries on without the loading popup.
void OpenPopup(PopupKind kind) {
  if (PopupManager* pm = PopupManager::Instance()) pm->OpenPopup(kind);
}
void ClosePopup(PopupKind kind) {
  if (PopupManager* pm = PopupManager::Instance()) pm->ClosePopup(kind);
}
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

// The subscriptions are dropped before the assignment releases the previous services, because they
// refer to events inside the old mediation.
void AdManager::SetServices(AdServices services) {
  notices_.Clear();
  services_ = std::move(services);
}

// Real time keeps retries and the cooldown running while the game's time scale is zero.
double AdManager::Now() const { return engine::Time::realtimeSinceStartup(); }

// ------------------------------------------------------------------ start-up

void AdManager::Awake() { engine::ClaimSingleInstance(this, instance); }

void AdManager::OnDestroy() { engine::ReleaseSingleInstance(this, instance); }

void AdManager::Start() {
  // An instance that did not win the claim in Awake must not go on, or it would subscribe and load
  // ads beside the real one.
  if (instance != this) return;
  Initialize();
}

void AdManager::Initialize() {
  // The order matters: the ids must be in place before a request is made, and amazonInit must be
  // settled before the mediation starts, since the first load requests read it.
  Setup();
  InitializeAmazon();
  AdMediation* m = services_.mediation.get();
  if (!m) {
    engine::Log::Warning("[AdManager] no ad mediation service; no ad will load");
    return;
  }
#ifndef NDEBUG
  m->SetVerboseLogging(true);
#else
  m->SetVerboseLogging(false);
#endif
  // Subscribed before Initialize, so a notice raised during that call is not missed.
  notices_ += m->initialized.Subscribe<&AdManager::OnMediationInitialized>(this);
  m->Initialize(adSetting.SDKKey());
}

// Copies one platform's ids into the members that the later requests read, so nothing after this
// needs to know the platform.
void AdManager::Setup() {
#if defined(__APPLE__)
  interstitialAdUnitId = adSetting.InterstitialAdUnitId_iOS();
  rewardedAdUnitId = adSetting.RewardedAdUnitId_iOS();
  bannerAdUnitId = adSetting.BannerAdUnitId_iOS();
  amazonInterstitialAdUnitId = adSetting.AmazonInterstitialAdUnitId_iOS();
  amazonRewardedAdUnitId = adSetting.AmazonRewardedAdUnitId_iOS();
  amazonBannerAdUnitId = adSetting.AmazonBannerAdUnitId_iOS();
#else
  // The desktop build stands in for the Android one.
  interstitialAdUnitId = adSetting.InterstitialAdUnitId_Android();
  rewardedAdUnitId = adSetting.RewardedAdUnitId_Android();
  bannerAdUnitId = adSetting.BannerAdUnitId_Android();
  amazonInterstitialAdUnitId = adSetting.AmazonInterstitialAdUnitId_Android();
  amazonRewardedAdUnitId = adSetting.AmazonRewardedAdUnitId_Android();
  amazonBannerAdUnitId = adSetting.AmazonBannerAdUnitId_Android();
#endif
}

// Decides amazonInit, which chooses between asking for a bid first and loading directly. A
// throwing bidding network is logged and left out, and start-up continues with the mediation
// alone.
void AdManager::InitializeAmazon() {
  BiddingNetwork* b = services_.bidding.get();
  if (!b) return;  // no bidding network: every format loads straight from the mediation
  try {
    engine::Log::Info("[ENTER AMAZON MANAGER INIT]");
    b->Initialize(adSetting.AmazonAppID());
    m_AmazonAdInfo = BidPartnerInfo{kBidPartner};
    engine::Log::Info("[AMAZON NETWORK IS INITIALZIED] {}", TrueFalse(b->IsInitialized()));
    amazonInit = true;
  } catch (const std::exception& e) {
    engine::Log::Warning("[AMAZON MANAGER INIT] failed: {}", e.what());
    amazonInit = false;
  } catch (...) {
    engine::Log::Warning("[AMAZON MANAGER INIT] failed");
    amazonInit = false;
  }
}

void AdManager::OnMediationInitialized(bool success) {
  engine::Log::Info("[MAX]Initialzed: {}", TrueFalse(success));
  InitializeBannerAds();
  InitializeInterstitialAds();
  InitializeRewardedAds();
  // Until this is set, RequestBannerAd and OnApplicationPause do nothing.
  m_Initialized = true;
}

// As with the other two formats, the handlers are attached before the first request, so an answer
// that comes at once still finds them.
void AdManager::InitializeBannerAds() {
  AdMediation* m = services_.mediation.get();
  notices_ += m->banner.loaded.Subscribe<&AdManager::OnBannerLoaded>(this);
  notices_ += m->banner.revenuePaid.Subscribe<&AdManager::OnRevenuePaid>(this);
  RequestBanner();
}

void AdManager::InitializeInterstitialAds() {
  AdMediation* m = services_.mediation.get();
  notices_ += m->interstitial.loaded.Subscribe<&AdManager::OnInterLoaded>(this);
  notices_ += m->interstitial.loadFailed.Subscribe<&AdManager::OnInterLoadFailed>(this);
  notices_ += m->interstitial.displayFailed.Subscribe<&AdManager::OnInterDisplayFailed>(this);
  notices_ += m->interstitial.hidden.Subscribe<&AdManager::OnInterHidden>(this);
  notices_ += m->interstitial.revenuePaid.Subscribe<&AdManager::OnRevenuePaid>(this);
  RequestInterstitialVid();
}

void AdManager::InitializeRewardedAds() {
  AdMediation* m = services_.mediation.get();
  notices_ += m->rewarded.loaded.Subscribe<&AdManager::OnRewardedLoaded>(this);
  notices_ += m->rewarded.loadFailed.Subscribe<&AdManager::OnRewardedLoadFailed>(this);
  notices_ += m->rewarded.displayed.Subscribe<&AdManager::OnRewardedDisplayed>(this);
  notices_ += m->rewarded.displayFailed.Subscribe<&AdManager::OnRewardedDisplayFailed>(this);
  notices_ += m->rewarded.rewardReceived.Subscribe<&AdManager::OnRewardReceived>(this);
  notices_ += m->rewarded.hidden.Subscribe<&AdManager::OnRewardedHidden>(this);
  notices_ += m->rewarded.revenuePaid.Subscribe<&AdManager::OnRevenuePaid>(this);
  RequestRewardedVideo();
}

// ------------------------------------------------------------------ load requests

void AdManager::BidThen(const BidRequest& request, const std::string& unit, std::function<void()> then) {
  // Needs a bidding network: callers check amazonInit first, which is set only after a non-null
  // one has initialised. A failed bid stores its error under the other key and still runs `then`,
  // so a missing bid never costs the load itself. The parameter has to be set before the load that
  // uses it.
  AdMediation* m = services_.mediation.get();
  services_.bidding->RequestBid(request, [m, unit, then = std::move(then)](bool ok, const std::string& answer) {
    m->SetLocalExtraParameter(unit, ok ? AdMediation::kBidResponseKey : AdMediation::kBidErrorKey, answer);
    then();
  });
}

void AdManager::RequestInterstitialVid() {
  AdMediation* m = services_.mediation.get();
  if (!m) return;
  // The unit id is captured by value because the bid's answer may arrive after this method has
  // returned.
  const std::string unit = interstitialAdUnitId;
  auto load = [m, unit] { m->LoadInterstitial(unit); };
  // One interstitial load per run goes through a bid. The flag falls before the bid is requested,
  // so reloads and retries go straight to the mediation; without a bidding network it is never
  // touched.
  if (IsFirstLoad && amazonInit) {
    IsFirstLoad = false;
    return BidThen({amazonInterstitialAdUnitId, engine::Screen::width(), engine::Screen::height(), true}, unit, load);
  }
  load();
}

void AdManager::RequestRewardedVideo() {
  AdMediation* m = services_.mediation.get();
  if (!m) return;
  const std::string unit = rewardedAdUnitId;
  auto load = [m, unit] { m->LoadRewarded(unit); };
  if (isRewardFirstLoad && amazonInit) {
    isRewardFirstLoad = false;
    return BidThen({amazonRewardedAdUnitId, 320, 480, true}, unit, load);
  }
  load();
}

void AdManager::RequestBanner() {
  AdMediation* m = services_.mediation.get();
  if (!m) return;
  auto create = [this] { CreateMaxBannerAd(); };
  // Unlike the interstitial, a banner asks for a bid each time it is created, at 728x90 on tablets
  // and 320x50 elsewhere.
  if (amazonInit) {
    const bool tablet = m->IsTablet();
    return BidThen({amazonBannerAdUnitId, tablet ? 728 : 320, tablet ? 90 : 50, false}, bannerAdUnitId, create);
  }
  create();
}

// Creating the banner leaves isBannerOn false; the loaded notice is what turns it on, through
// ShowBannerAd.
void AdManager::CreateMaxBannerAd() {
  AdMediation* m = services_.mediation.get();
  bannerDestroyed_ = false;
  m->CreateBanner(bannerAdUnitId, BannerPosition::BottomCenter);
  m->SetBannerBackgroundColor(bannerAdUnitId, engine::Color{1, 1, 1, 1});
}

void AdManager::LoadInterstitial() { RequestInterstitialVid(); }
void AdManager::LoadRewardedAd() { RequestRewardedVideo(); }

// Doubles the wait with each failure in a row and stops at 64 seconds: 1 failure gives 2 s, 2 give
// 4 s, 3 give 8 s, 6 or more give 64 s. The cap also keeps the shift within an int however long
// loading fails.
float AdManager::RetryDelay(int failures) { return static_cast<float>(1 << std::min(failures, 6)); }

// Queues the call without looking for an equal one, so the same method queued twice runs twice.
// Update drops a name it does not know once it falls due.
void AdManager::Invoke(const char* method, float delaySeconds) { invokes_.push_back({method, Now() + delaySeconds}); }

void AdManager::Update() {
  if (invokes_.empty()) return;
  const double now = Now();
  // A call may queue another (a load that fails at once); that one waits for a later frame.
  for (size_t i = 0, n = invokes_.size(); i < n && i < invokes_.size();) {
    // Entries stand in the order they were queued, not by due time, so one that is not due is
    // stepped over and the scan goes on.
    if (invokes_[i].dueAt > now) {
      ++i;
      continue;
    }
    // The name is taken and the entry erased before the call, because the load may push to
    // invokes_ and move its storage.
    const std::string_view method = invokes_[i].method;
    invokes_.erase(invokes_.begin() + static_cast<long>(i));
    // n counts the entries left from the start of this frame. With A and B both due, n is 2; A is
    // erased, n becomes 1, and if A queues C the list is B, C. B then runs from index 0, n becomes
    // 0 and C stays for a later frame.
    --n;
    if (method == kLoadInterstitial) LoadInterstitial();
    else if (method == kLoadRewardedAd) LoadRewardedAd();
  }
}

// ------------------------------------------------------------------ interstitial

void AdManager::ShowInterstitial() {
  // The checks below change no state, so a refused call neither starts the cooldown nor opens the
  // loading popup.
  constexpr const char* kFail = "[ShowInterstitial] Fail / Reason: ";
  if (isRewardedAdPlaying_) return engine::Log::Warning("{}Rewarded Ad is playing", kFail);
  // Set by the first loaded notice and not lowered afterwards, so this covers the time before any
  // interstitial has loaded. Whether one is ready now is asked in LazyShowInterstitial.
  if (!isInterLoaded) return engine::Log::Warning("{}Inter is not Loaded", kFail);
  SceneController* sc = SceneController::Instance();
  if (!sc) return engine::Log::Warning("{}scene controller is null", kFail);
  if (sc->CurrentSceneName() != kInGameScene)
    return engine::Log::Warning("{}current scene is {}", kFail, sc->CurrentSceneName());
  if (GameManager* gm = GameManager::Instance(); gm && gm->LastChanceSequenceFlag())
    return engine::Log::Warning("{}last chance sequence", kFail);
  if (Sharing().IsSharing()) return engine::Log::Warning("{}Sharing....", kFail);
  if (Platform* p = Platform::Instance(); p && p->IsLeaderboardShow()) return engine::Log::Warning("{}Leaderboard showing...", kFail);
  const float now = static_cast<float>(Now());
  // With a cooldown of 5 and the last stamp at 100, a call at 103 is refused (3 < 5) and one at
  // 105 passes. The stamp starts at 0, so the first seconds after start-up count as cooldown too.
  const float elapsed = now - lastInterstitialTime;
  if (elapsed < interCooldown)
    return engine::Log::Warning("{}cooldown / elapsed: {} < cooldown: {}", kFail, elapsed, interCooldown);
  // The flag and the stamp are set before the wait. It is the stamp that turns away a second call
  // during the wait, since the checks above do not look at this flag; interCooldown must therefore
  // stay longer than the wait.
  isInterstitialAdPlaying_ = true;
  lastInterstitialTime = now;
  OpenPopup(PopupKind::PopupLoading);
  StartCoroutine(WaitThenShowInterstitial());
}

// Waits on unscaled time, so a paused board cannot hold the loading popup up for good. The loop
// ends on the first frame that takes the sum past 1 second: with frames of 0.3 s that is the
// fourth, at 1.2 s.
engine::Routine AdManager::WaitThenShowInterstitial() {
  float waited = 0;
  while (waited <= 1.0f) {
    co_await engine::NextFrame{};
    waited += engine::Time::unscaledDeltaTime();
  }
  LazyShowInterstitial();
}

void AdManager::LazyShowInterstitial() {
  // Closed before the readiness check, so the popup goes away whether or not an ad follows.
  ClosePopup(PopupKind::PopupLoading);
  AdMediation* m = services_.mediation.get();
  if (m && m->IsInterstitialReady(interstitialAdUnitId)) {
    m->ShowInterstitial(interstitialAdUnitId);
    return;
  }
  // No ad after all: the break passes without one. Left set, the flag would claim an ad on
  // screen for the rest of the run, since only the hidden notice of a shown ad clears it.
  isInterstitialAdPlaying_ = false;
  engine::Log::Info("[ShowInterstitial] skipped: the interstitial is not ready");
}

void AdManager::OnInterLoaded(const std::string&, const AdInfo& info) {
  // A success ends the run of failures, so the next failure waits 2 seconds again instead of
  // continuing the doubling.
  m_InterRetryCount = 0;
  isInterLoaded = true;
  LogWaterfall(info.waterfall, true);
}

void AdManager::OnInterLoadFailed(const std::string&, const AdError& error) {
  LogWaterfall(error.waterfall, false);
  // Counted before the delay is worked out, so the first failure passes 1 and waits 2 seconds.
  ++m_InterRetryCount;
  Invoke(kLoadInterstitial, RetryDelay(m_InterRetryCount));
}

void AdManager::OnInterDisplayFailed(const std::string&, const AdError& error, const AdInfo&) {
  engine::Log::Warning("[ShowInterstitial] the interstitial failed to display: {} {}", error.code, error.message);
  // No hidden notice follows a failed display, so the flag is cleared here too.
  isInterstitialAdPlaying_ = false;
  // Asks for another ad at once; the retry counter and its delay belong to failed loads alone.
  LoadInterstitial();
}

void AdManager::OnInterHidden(const std::string&, const AdInfo&) {
  LoadInterstitial();
  isInterstitialAdPlaying_ = false;
  if (GameManager* gm = GameManager::Instance()) gm->SetUITouchCount(30);
  // Stamped again on closing, so the cooldown runs from the end of the ad and the time spent
  // watching it does not count.
  lastInterstitialTime = static_cast<float>(Now());
}

// The body exists in debug builds only, which is why both parameters are marked as possibly
// unused. The load state is written only for a successful load.
void AdManager::LogWaterfall([[maybe_unused]] const Waterfall& w, [[maybe_unused]] bool loaded) {
#ifndef NDEBUG
  engine::Log::Info("Waterfall Name: {} and Test Name: {}", w.name, w.testName);
  engine::Log::Info("Waterfall latency was: {} milliseconds", w.latencyMillis);
  for (const NetworkResponse& r : w.responses) {
    std::string line = "Network -> " + r.network;
    if (loaded) line += "\n...adLoadState: " + r.loadState;
    line += fmt::format("\n...latency: {} milliseconds\n...credentials: {}", r.latencyMillis, r.credentials);
    if (!r.error.empty()) line += "\n...error: " + r.error;
    engine::Log::Info("{}", line);
  }
#endif
}

// ------------------------------------------------------------------ rewarded

void AdManager::ShowRewardedAd() {
  // Raised before the wait, so ShowInterstitial already refuses while the loading popup is up. It
  // falls again when no ad is ready, when the display fails or when the ad is hidden.
  isRewardedAdPlaying_ = true;
  OpenPopup(PopupKind::PopupLoading);
  // The 0 is not read when withId is false; it must not be taken for a request id, since 0 is also
  // the first id given out.
  StartCoroutine(WaitThenShowRewarded(false, 0));
}

void AdManager::ShowRewardedAd(std::function<void()> revenuePaidCallback) {
  const int32_t rewardId = uniqueRewardId;
  uniqueRewardId += 1;
  isRewardedAdPlaying_ = true;
  // Queued before the coroutine starts, so the entry is there for whichever outcome comes: a
  // reward, a close or a failure.
  AddRewardCallback(rewardId, std::move(revenuePaidCallback));
  OpenPopup(PopupKind::PopupLoading);
  StartCoroutine(WaitThenShowRewarded(true, rewardId));
}

engine::Routine AdManager::WaitThenShowRewarded(bool withId, int32_t rewardId) {
  float waited = 0;
  while (waited <= 1.0f) {
    co_await engine::NextFrame{};
    waited += engine::Time::unscaledDeltaTime();
  }
  if (withId) LazyShowRewarded(rewardId);
  else LazyShowRewarded();
}

// Closes the loading popup and reports whether an ad was shown. On false the playing flag is
// already down, and raising the failed event is left to the caller, which may first have a queued
// reward to remove.
bool AdManager::ShowReadyRewarded() {
  ClosePopup(PopupKind::PopupLoading);
  AdMediation* m = services_.mediation.get();
  if (m && m->IsRewardedReady(rewardedAdUnitId)) {
    m->ShowRewarded(rewardedAdUnitId);
    return true;
  }
  isRewardedAdPlaying_ = false;
  engine::Log::Warning("Reward Failed: IsRewardedAdReady False");
  return false;
}

void AdManager::LazyShowRewarded() {
  if (!ShowReadyRewarded()) onRewardedFailed_.Invoke();
}

void AdManager::LazyShowRewarded(int32_t rewardId) {
  if (ShowReadyRewarded()) return;
  // Removed before the event, so a listener that starts a new request finds the failed one already
  // gone.
  RemoveRewardCallback(rewardId);
  onRewardedFailed_.Invoke();
}

// The map holds the callback that will run and the list holds the request order. For an id already
// present, the map keeps its first callback while the list still gains a second element.
void AdManager::AddRewardCallback(int32_t rewardId, std::function<void()> cb) {
  RewardElement e{rewardId, std::move(cb)};
  if (!rewardRevenuePaidCallbacks.count(rewardId)) rewardRevenuePaidCallbacks.emplace(rewardId, e);
  rewardRevenuePaidCallbackList.push_back(std::move(e));
}

// An id missing from the map leaves the list untouched as well, so removing the same request twice
// does no harm.
void AdManager::RemoveRewardCallback(int32_t rewardId) {
  auto it = rewardRevenuePaidCallbacks.find(rewardId);
  if (it == rewardRevenuePaidCallbacks.end()) return;
  rewardRevenuePaidCallbacks.erase(it);
  // The request's own element leaves the queue, wherever it stands: taking the head instead
  // would drop an older pending reward and keep this failed one.
  auto e = std::find_if(rewardRevenuePaidCallbackList.begin(), rewardRevenuePaidCallbackList.end(),
                        [rewardId](const RewardElement& r) { return r.Id == rewardId; });
  if (e != rewardRevenuePaidCallbackList.end()) rewardRevenuePaidCallbackList.erase(e);
}

// Drops the oldest request without running it. With a single request, an ad closed without a
// reward loses its entry here; after a reward ReceiveReward has already emptied the queue and this
// returns at once.
void AdManager::RemoveRewardCallback() {
  if (rewardRevenuePaidCallbackList.empty()) return;
  rewardRevenuePaidCallbacks.erase(rewardRevenuePaidCallbackList.front().Id);
  rewardRevenuePaidCallbackList.pop_front();
}

void AdManager::ReceiveReward() {
  if (rewardRevenuePaidCallbackList.empty()) return;
  RewardElement head = std::move(rewardRevenuePaidCallbackList.front());
  rewardRevenuePaidCallbackList.pop_front();
  // The callback comes from the map, not from the list's copy. If id 7 was added with A and then
  // with B, the first reward runs A and erases the entry; the second finds none and runs nothing.
  auto it = rewardRevenuePaidCallbacks.find(head.Id);
  if (it == rewardRevenuePaidCallbacks.end()) return;
  // The callback is moved into the coroutine before the erase, which invalidates the iterator.
  StartCoroutine(RunRewardNextFrame(std::move(it->second.receivedCallback)));
  rewardRevenuePaidCallbacks.erase(it);
}

// Runs the reward a frame later, outside the mediation's notice. The callback is taken by value so
// that the coroutine owns it across the wait; a reference could dangle by then. An empty one is
// skipped.
engine::Routine AdManager::RunRewardNextFrame(std::function<void()> callback) {
  co_await engine::NextFrame{};
  if (callback) callback();
}

std::vector<int32_t> AdManager::PendingRewardIds() const {
  std::vector<int32_t> ids;
  for (const RewardElement& e : rewardRevenuePaidCallbackList) ids.push_back(e.Id);
  return ids;
}

void AdManager::OnRewardedLoaded(const std::string&, const AdInfo&) {
  m_RewardRetryCount = 0;
  isRewardedLoaded = true;
}

// Follows the same doubling delay as the interstitial but keeps its own counter, so trouble with
// one format does not slow the other.
void AdManager::OnRewardedLoadFailed(const std::string&, const AdError&) {
  ++m_RewardRetryCount;
  Invoke(kLoadRewardedAd, RetryDelay(m_RewardRetryCount));
}

// Asks for the next ad while this one is still on screen; OnRewardedHidden asks again on closing.
void AdManager::OnRewardedDisplayed(const std::string&, const AdInfo&) { LoadRewardedAd(); }

void AdManager::OnRewardedDisplayFailed(const std::string&, const AdError& error, const AdInfo&) {
  engine::Log::Warning("Reward Failed: the rewarded ad failed to display: {} {}", error.code, error.message);
  onRewardedFailed_.Invoke();
  isRewardedAdPlaying_ = false;
  LoadRewardedAd();
}

void AdManager::OnRewardReceived(const std::string&, const AdInfo&) { ReceiveReward(); }

void AdManager::OnRewardedHidden(const std::string&, const AdInfo&) {
  RemoveRewardCallback();
  LoadRewardedAd();
  isRewardedAdPlaying_ = false;
  // Raised last: a listener may start another rewarded request, and clearing the queue's head or
  // the playing flag after that would undo the new request's state.
  onRewardedClosed.Invoke();
}

// ------------------------------------------------------------------ banner

void AdManager::OnBannerLoaded(const std::string&, const AdInfo&) { ShowBannerAd(); }

void AdManager::ShowBannerAd() {
  AdMediation* m = services_.mediation.get();
  // While the banner is on, further loaded notices and calls stop here. A call made before the
  // mediation is ready leaves isBannerOn false, so a later one can still show it.
  if (!m || !m->IsInitialized() || isBannerOn) return;
  isBannerOn = true;
  m->ShowBanner(bannerAdUnitId);
}

// The banner stays created, so RequestBannerAd can bring it back without a new request; after
// DestroyBannerAd it has to be made again.
void AdManager::HideBannerAd() {
  isBannerOn = false;
  if (AdMediation* m = services_.mediation.get()) m->HideBanner(bannerAdUnitId);
}

void AdManager::RequestBannerAd() {
  if (!m_Initialized) return;
  if (!bannerDestroyed_) return ShowBannerAd();
  // Lowered before the request because creation may wait for a bid. A second call in that time
  // then goes to ShowBannerAd instead of creating another banner.
  bannerDestroyed_ = false;
  RequestBanner();
}

void AdManager::DestroyBannerAd() {
  isBannerOn = false;
  bannerDestroyed_ = true;
  if (AdMediation* m = services_.mediation.get()) m->DestroyBanner(bannerAdUnitId);
}

void AdManager::ShowMediationDebugger() {
#ifndef NDEBUG
  if (AdMediation* m = services_.mediation.get()) m->ShowDebugger();
#endif
}

void AdManager::AmazonEnableTest() {
  if (BiddingNetwork* b = services_.bidding.get()) {
    b->SetTestMode(true);
    b->SetLogging(true);
  }
  engine::Log::Info("[AMAZON] test mode entered");
}

// ------------------------------------------------------------------ revenue

void AdManager::OnRevenuePaid(const std::string&, const AdInfo& info) { SendAdRevenueData(info); }

// Serves all three formats. The attribution and analytics services are independent and either may
// be null; the log line is written in any case.
void AdManager::SendAdRevenueData(const AdInfo& info) {
  if (AttributionService* a = services_.attribution.get())
    a->TrackAdRevenue({AdMediation::kAttributionSource, info.revenue, "USD", info.networkName, info.adUnitIdentifier,
                       info.placement});
  engine::Log::Info("Revenue: {}, NetworkName: {}, AdUnitIdentifier: {}, Placement: {}", info.revenue,
                    info.networkName, info.adUnitIdentifier, info.placement);
  if (AnalyticsService* an = services_.analytics.get())
    an->LogEvent("ad_impression", {{"ad_platform", std::string(AdMediation::kPlatformName)},
                                   {"ad_source", info.networkName},
                                   {"ad_unit_name", info.adUnitIdentifier},
                                   {"ad_format", info.adFormat},
                                   {"value", info.revenue},
                                   {"currency", std::string("USD")}});
}

// ------------------------------------------------------------------ the background

void AdManager::OnApplicationPause(bool paused) {
  SceneController* sc = SceneController::Instance();
  GameManager* gm = GameManager::Instance();
  PopupManager* pm = PopupManager::Instance();
  // A call that arrives too early returns here without using up m_FirstPauseCall.
  if (!sc || !gm || !pm || !m_Initialized) return;
  // The first call to get this far is swallowed whether it reports a pause or a return. If it is a
  // pause, the return that follows is handled normally.
  if (m_FirstPauseCall) {
    m_FirstPauseCall = false;
    return;
  }
  if (paused) return;
  // Back in the game: the settings popup waits under the interstitial as a pause screen, except
  // in the middle of a last chance, which must not be interrupted.
  if (sc->CurrentSceneName() == kInGameScene && !gm->LastChanceSequenceFlag()) pm->OpenPopup(PopupKind::PopupSettings);
  // ShowInterstitial applies its own checks, so a return outside the game scene, within the
  // cooldown, during a last chance or while a rewarded ad is playing shows nothing.
  ShowInterstitial();
}

// ------------------------------------------------------------------ the game's seam

namespace {
// Forwards the game's calls to whichever manager is alive at that moment, so it can be made before
// the manager wakes. It holds one pair of closed and failed callbacks, for the latest rewarded
// request.
class AdManagerService : public AdService {
 public:
  void ShowInterstitial() override {
    if (AdManager* m = AdManager::Instance()) m->ShowInterstitial();
  }
  void ShowBanner() override {
    // Goes through RequestBannerAd rather than ShowBannerAd so that a destroyed banner is made
    // again.
    if (AdManager* m = AdManager::Instance()) m->RequestBannerAd();
  }
  void HideBanner() override {
    if (AdManager* m = AdManager::Instance()) m->HideBannerAd();
  }
  void DestroyBanner() override {
    if (AdManager* m = AdManager::Instance()) m->DestroyBannerAd();
  }
  void ShowRewarded(std::function<void()> onReward, std::function<void()> onClosed,
                    std::function<void()> onFailed) override {
    AdManager* m = AdManager::Instance();
    if (!m) return AdService::ShowRewarded(std::move(onReward), std::move(onClosed), std::move(onFailed));
    // One rewarded ad plays at a time, so the next closed or failed notice is this request's.
    if (!closed_.IsSubscribed()) closed_ = m->OnRewardedClosed().Subscribe<&AdManagerService::OnClosed>(this);
    // Both subscriptions are made on the first request and kept; later requests change only the
    // callbacks behind them.
    if (!failed_.IsSubscribed()) failed_ = m->OnRewardedFailed().Subscribe<&AdManagerService::OnFailed>(this);
    // Stored before the request starts, replacing any left from an earlier one. The reward
    // callback is not kept here; it travels through the manager's own queue.
    onClosed_ = std::move(onClosed);
    onFailed_ = std::move(onFailed);
    m->ShowRewardedAd(std::move(onReward));
  }

 private:
  void OnClosed() {
    // The callback is moved to a local and both members are emptied before it runs, so it may
    // itself call ShowRewarded without having its new callbacks wiped. A repeated notice finds
    // nothing to run. The explicit null is needed because a moved-from std::function is not
    // guaranteed to be empty.
    auto c = std::move(onClosed_);
    onClosed_ = nullptr;
    onFailed_ = nullptr;
    if (c) c();
  }
  // Mirrors OnClosed: a failure discards the closed callback too, so one request reports one
  // outcome.
  void OnFailed() {
    auto f = std::move(onFailed_);
    onClosed_ = nullptr;
    onFailed_ = nullptr;
    if (f) f();
  }
  std::function<void()> onClosed_, onFailed_;
  engine::Subscription closed_, failed_;
};
}  // namespace

std::unique_ptr<AdService> MakeAdManagerService() { return std::make_unique<AdManagerService>(); }

}  // namespace zumbly
