// The game's one advertising controller: interstitials at natural breaks (a new game, a return
// from the background), rewarded ads the player asks for (the last chance, coin gifts) and the
// banner at the bottom. It talks to the mediation service and the bidding network, retries
// failed loads with a growing delay and reports every paid impression to the attribution and
// analytics services.
//
// The services are handed over with SetServices before the manager's object first runs; the
// manager owns them from then on and they die with it. It lives for the whole run (kept across
// scene loads); Instance() is null before it wakes and after it is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/callback.h"
#include "engine/object.h"
#include "engine/subscription.h"
#include "services/ad_network.h"
#include "services/ad_setting.h"

namespace zumbly {

class AdService;

struct RewardElement {
  int32_t Id = 0;
  std::function<void()> receivedCallback;  // may be empty
};

struct AdServices {
  std::unique_ptr<AdMediation> mediation;
  std::unique_ptr<BiddingNetwork> bidding;          // may be null: every format loads directly
  // Shared: one stand-in may serve as both (the events file).
  std::shared_ptr<AttributionService> attribution;  // may be null
  std::shared_ptr<AnalyticsService> analytics;      // may be null
};

class AdManager : public engine::Component {
 public:
  static AdManager* Instance() { return instance; }

  AdSetting adSetting;
  float interCooldown = 5.0f;

  // Call before the object first runs. The manager takes ownership.
  void SetServices(AdServices services);
  AdMediation* Mediation() const { return services_.mediation.get(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  void ShowInterstitial();
  void ShowRewardedAd();
  void ShowRewardedAd(std::function<void()> revenuePaidCallback);
  void ShowBannerAd();
  void HideBannerAd();
  void DestroyBannerAd();
  // Shows the banner, or makes it again when it was destroyed (what a popup does on closing).
  void RequestBannerAd();
  void ShowMediationDebugger();
  void AmazonEnableTest();

  void AddRewardCallback(int32_t rewardId, std::function<void()> revenuePaidCallback);
  void RemoveRewardCallback();
  void RemoveRewardCallback(int32_t rewardId);
  void ReceiveReward();

  bool IsInterstitialAdPlaying() const { return isInterstitialAdPlaying_; }
  bool IsRewardedAdPlaying() const { return isRewardedAdPlaying_; }
  bool IsRewardedLoaded() const { return isRewardedLoaded; }
  bool IsInterLoaded() const { return isInterLoaded; }
  bool IsBannerOn() const { return isBannerOn; }
  bool Initialized() const { return m_Initialized; }
  engine::Event<>& OnRewardedClosed() { return onRewardedClosed; }
  engine::Event<>& OnRewardedFailed() { return onRewardedFailed_; }

  // For tests and the debug tools: the pending-reward queue in request order, the retry counters.
  std::vector<int32_t> PendingRewardIds() const;
  int InterRetryCount() const { return m_InterRetryCount; }
  int RewardRetryCount() const { return m_RewardRetryCount; }
  const std::string& InterstitialAdUnitId() const { return interstitialAdUnitId; }
  const std::string& RewardedAdUnitId() const { return rewardedAdUnitId; }
  const std::string& BannerAdUnitId() const { return bannerAdUnitId; }

  // The delayed retry by method name ("LoadInterstitial", "LoadRewardedAd"), on unscaled time
  // so that ads keep loading behind a paused board.
  void Invoke(const char* method, float delaySeconds);
  void LoadInterstitial();
  void LoadRewardedAd();

 private:
  static AdManager* instance;

  void Initialize();
  void Setup();
  void InitializeAmazon();
  void OnMediationInitialized(bool success);
  void InitializeBannerAds();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();

  void RequestInterstitialVid();
  void RequestRewardedVideo();
  void RequestBanner();
  void CreateMaxBannerAd();
  // Asks the bidding network for a bid on `request`, hands its answer (or its error) to the
  // mediation for `unit`, then runs `then` (the load or the banner's creation).
  void BidThen(const BidRequest& request, const std::string& unit, std::function<void()> then);

  engine::Routine WaitThenShowInterstitial();
  engine::Routine WaitThenShowRewarded(bool withId, int32_t rewardId);
  engine::Routine RunRewardNextFrame(std::function<void()> callback);
  void LazyShowInterstitial();
  void LazyShowRewarded();
  void LazyShowRewarded(int32_t rewardId);
  // After the loading ring: shows the rewarded ad if one is ready (true); else says why (false).
  bool ShowReadyRewarded();

  void OnInterLoaded(const std::string& unit, const AdInfo& info);
  void OnInterLoadFailed(const std::string& unit, const AdError& error);
  void OnInterDisplayFailed(const std::string& unit, const AdError& error, const AdInfo& info);
  void OnInterHidden(const std::string& unit, const AdInfo& info);
  void OnRewardedLoaded(const std::string& unit, const AdInfo& info);
  void OnRewardedLoadFailed(const std::string& unit, const AdError& error);
  void OnRewardedDisplayed(const std::string& unit, const AdInfo& info);
  void OnRewardedDisplayFailed(const std::string& unit, const AdError& error, const AdInfo& info);
  void OnRewardReceived(const std::string& unit, const AdInfo& info);
  void OnRewardedHidden(const std::string& unit, const AdInfo& info);
  void OnBannerLoaded(const std::string& unit, const AdInfo& info);
  void OnRevenuePaid(const std::string& unit, const AdInfo& info);
  void SendAdRevenueData(const AdInfo& info);
  void LogWaterfall(const Waterfall& w, bool loaded);

  static float RetryDelay(int failures);
  double Now() const;

  // identifiers in use
  std::string interstitialAdUnitId, rewardedAdUnitId, bannerAdUnitId;
  std::string amazonInterstitialAdUnitId, amazonRewardedAdUnitId, amazonBannerAdUnitId;

  bool isInterLoaded = false;
  bool isRewardedLoaded = false;
  bool isBannerOn = false;
  bool bannerDestroyed_ = false;
  bool amazonInit = false;
  BidPartnerInfo m_AmazonAdInfo;
  bool isRewardFirstLoad = false;
  bool IsFirstLoad = true;
  std::map<int32_t, RewardElement> rewardRevenuePaidCallbacks;
  std::list<RewardElement> rewardRevenuePaidCallbackList;
  int32_t uniqueRewardId = 0;
  bool isInterstitialAdPlaying_ = false;
  bool isRewardedAdPlaying_ = false;
  engine::Event<> onRewardedClosed;
  engine::Event<> onRewardedFailed_;
  bool m_FirstPauseCall = true;
  bool m_Initialized = false;
  int32_t m_RewardRetryCount = 0, m_InterRetryCount = 0;
  float lastInterstitialTime = 0;

  struct DelayedCall {
    const char* method;
    double dueAt;
  };
  std::vector<DelayedCall> invokes_;
  AdServices services_;
  engine::Subscriptions notices_;
};

// The game's ad seam (services.h) backed by the manager: what the board and the popups call.
// With no manager alive it does what the quiet default does.
std::unique_ptr<AdService> MakeAdManagerService();

}  // namespace zumbly
