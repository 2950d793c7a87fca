// The outside services behind the ad manager: the ad mediation service, the bidding network
// that bids before a first load, the attribution service and the analytics service. Each is an
// interface; the game ships a stand-in (house_ads.h, event_log.h) and a store build would put
// the vendors' libraries behind the same faces.
//
// Every notice comes on the game thread, from inside the service's own Tick (or the call that
// caused it, where a service answers at once). A notice handler may call back into the service.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/callback.h"
#include "engine/math.h"

namespace zumbly {

// One network's answer inside a waterfall (the debug log lists them).
struct NetworkResponse {
  std::string network;
  std::string loadState;    // "loaded", "failed", "not attempted"
  int latencyMillis = 0;
  std::string credentials;
  std::string error;        // empty: none
};

struct Waterfall {
  std::string name;
  std::string testName;
  int latencyMillis = 0;
  std::vector<NetworkResponse> responses;
};

// What the mediation service says about an impression (or a loaded ad).
struct AdInfo {
  std::string adUnitIdentifier;
  std::string adFormat;     // "INTER", "REWARDED", "BANNER"
  std::string networkName;
  std::string placement;
  double revenue = 0;       // US dollars, for revenue-paid notices
  Waterfall waterfall;
};

struct AdError {
  int code = 0;
  std::string message;
  Waterfall waterfall;
};

// The notices of one ad format. Handlers are plain events; subscribe and keep the handles.
struct AdNotices {
  engine::Event<const std::string&, const AdInfo&> loaded;
  engine::Event<const std::string&, const AdError&> loadFailed;
  engine::Event<const std::string&, const AdInfo&> displayed;
  engine::Event<const std::string&, const AdError&, const AdInfo&> displayFailed;
  engine::Event<const std::string&, const AdInfo&> clicked;
  engine::Event<const std::string&, const AdInfo&> hidden;
  engine::Event<const std::string&, const AdInfo&> revenuePaid;
  engine::Event<const std::string&, const AdInfo&> rewardReceived;  // rewarded only
  engine::Event<const std::string&, const AdInfo&> expanded;        // banner only
  engine::Event<const std::string&, const AdInfo&> collapsed;       // banner only
};

enum class BannerPosition { BottomCenter, TopCenter };

class AdMediation {
 public:
  // The key under which a bid's answer rides along with a load, as the service defines it.
  static constexpr const char* kBidResponseKey = "amazon_ad_response";
  static constexpr const char* kBidErrorKey = "amazon_ad_error";
  // How the attribution service names this mediation service as a revenue source.
  static constexpr const char* kAttributionSource = "applovin_max_sdk";
  static constexpr const char* kPlatformName = "AppLovin";

  virtual ~AdMediation() = default;

  // Asynchronous: `initialized` is raised later with the outcome.
  virtual void Initialize(const std::string& sdkKey) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetVerboseLogging(bool on) = 0;
  virtual bool IsTablet() const = 0;
  virtual void ShowDebugger() = 0;

  virtual void LoadInterstitial(const std::string& unit) = 0;
  virtual bool IsInterstitialReady(const std::string& unit) const = 0;
  virtual void ShowInterstitial(const std::string& unit) = 0;
  virtual void LoadRewarded(const std::string& unit) = 0;
  virtual bool IsRewardedReady(const std::string& unit) const = 0;
  virtual void ShowRewarded(const std::string& unit) = 0;
  virtual void SetLocalExtraParameter(const std::string& unit, const std::string& key, const std::string& value) = 0;

  virtual void CreateBanner(const std::string& unit, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& unit, engine::Color color) = 0;
  virtual void ShowBanner(const std::string& unit) = 0;
  virtual void HideBanner(const std::string& unit) = 0;
  virtual void DestroyBanner(const std::string& unit) = 0;

  engine::Event<bool> initialized;
  AdNotices interstitial, rewarded, banner;
};

// The bidding network's descriptor of its mediation partner.
struct BidPartnerInfo {
  std::string partner;
};

struct BidRequest {
  std::string slot;  // the network's slot id
  int width = 0, height = 0;
  bool video = false;  // video (interstitial, rewarded) or display (banner)
};

class BiddingNetwork {
 public:
  virtual ~BiddingNetwork() = default;
  // May throw when the network cannot start; the caller carries on without it.
  virtual void Initialize(const std::string& appId) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetTestMode(bool on) = 0;
  virtual void SetLogging(bool on) = 0;
  // Answers exactly once, later: ok with the bid, or not ok with the error text.
  virtual void RequestBid(const BidRequest& request, std::function<void(bool ok, const std::string& answer)> done) = 0;
};

// A paid impression as the attribution service records it.
struct AdRevenueRecord {
  std::string source;
  double revenue = 0;
  std::string currency;
  std::string network;
  std::string unit;
  std::string placement;
};

class AttributionService {
 public:
  virtual ~AttributionService() = default;
  virtual void TrackAdRevenue(const AdRevenueRecord& record) = 0;
};

// One analytics parameter: a text or a number, kept in the order given.
struct AnalyticsParameter {
  std::string name;
  std::variant<std::string, double> value;
};

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

}  // namespace zumbly
