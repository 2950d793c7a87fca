// The stand-in ad network of the desktop build and the headless game: it fills every format
// with our own "house ads". It behaves as a real mediation service does for its caller: loads
// answer after a latency, an ad can be not ready, a display can fail, the reward notice comes
// before the hidden notice, and every impression is paid (a small made-up revenue).
//
// Time is the engine's real time since start: the window's clock on the desktop, the simulated
// clock headless. Notices are delivered in Tick, in the order they fell due.
//
//   fill   every load succeeds after `latency`
//   empty  loads are never answered, so no ad is ever ready
//   fail   every load fails after `latency` (the caller retries)
//   slow   every load succeeds, but only after `slowLatency`
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/ad_network.h"

namespace zumbly {

enum class HouseAdFill { Fill, Empty, Fail, Slow };

// "fill", "empty", "fail", "slow"; false for any other text.
bool ParseHouseAdFill(std::string_view text, HouseAdFill& out);
const char* HouseAdFillName(HouseAdFill fill);

struct HouseAdTimes {
  float latency = 1.0f;
  float slowLatency = 12.0f;
  float interstitialCountdown = 5.0f;  // before the close button shows
  float rewardedCountdown = 10.0f;     // before the reward is granted and the close button shows
  float bidLatency = 0.2f;
};

enum class HouseAdFormat { Interstitial, Rewarded, Banner };

class HouseAds : public AdMediation {
 public:
  explicit HouseAds(HouseAdFill fill = HouseAdFill::Fill, HouseAdTimes times = {}, uint64_t seed = 1);

  // Changes the behaviour from now on (loads already under way keep their answer).
  // Loads that a network without ads left unanswered are dropped, so the next one is asked anew.
  void SetFill(HouseAdFill fill);
  HouseAdFill Fill() const { return fill_; }
  const HouseAdTimes& Times() const { return times_; }
  // Headless: the viewer closes an ad as soon as its close button shows.
  bool autoClose = false;

  // Delivers every notice that is due at `now` (seconds of real time since start).
  void Tick(double now);

  // The full-screen ad on screen.
  struct Showing {
    HouseAdFormat format = HouseAdFormat::Interstitial;
    std::string unit;
    double shownAt = 0;
    float countdown = 0;
    bool rewarded = false;  // the reward notice has gone out
  };
  const std::optional<Showing>& Current() const { return current_; }
  // Whole seconds left on the countdown (0 once it has run out); 0 when nothing shows.
  int SecondsLeft() const;
  bool CloseButtonShown() const;
  // The viewer closes the ad. A rewarded ad closed before its countdown ran out pays no reward.
  void Close();

  bool BannerVisible() const { return bannerCreated_ && bannerLoaded_ && bannerShown_; }
  engine::Color BannerBackground() const { return bannerBackground_; }

  // What the caller asked for, for tests: load requests per format with the time they came.
  const std::vector<double>& LoadTimes(HouseAdFormat f) const { return loadTimes_[static_cast<int>(f)]; }
  int Shows(HouseAdFormat f) const { return shows_[static_cast<int>(f)]; }
  // The local extra parameters last attached to a unit.
  std::string LocalExtra(const std::string& unit, const std::string& key) const;

  // AdMediation
  void Initialize(const std::string& sdkKey) override;
  bool IsInitialized() const override { return initialized_; }
  void SetVerboseLogging(bool on) override { verbose_ = on; }
  bool IsTablet() const override { return false; }
  void ShowDebugger() override;
  void LoadInterstitial(const std::string& unit) override { Load(HouseAdFormat::Interstitial, unit); }
  bool IsInterstitialReady(const std::string&) const override { return ready_[0]; }
  void ShowInterstitial(const std::string& unit) override { Show(HouseAdFormat::Interstitial, unit); }
  void LoadRewarded(const std::string& unit) override { Load(HouseAdFormat::Rewarded, unit); }
  bool IsRewardedReady(const std::string&) const override { return ready_[1]; }
  void ShowRewarded(const std::string& unit) override { Show(HouseAdFormat::Rewarded, unit); }
  void SetLocalExtraParameter(const std::string& unit, const std::string& key, const std::string& value) override;
  void CreateBanner(const std::string& unit, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& unit, engine::Color color) override;
  void ShowBanner(const std::string& unit) override;
  void HideBanner(const std::string& unit) override;
  void DestroyBanner(const std::string& unit) override;

 private:
  void Load(HouseAdFormat f, const std::string& unit);
  void Show(HouseAdFormat f, const std::string& unit);
  void Later(double delay, std::function<void()> notice);
  double Now() const;
  AdInfo Info(HouseAdFormat f, const std::string& unit, double revenue = 0) const;
  AdError Error(HouseAdFormat f, int code, std::string message) const;
  AdNotices& NoticesOf(HouseAdFormat f);
  double MadeUpRevenue(HouseAdFormat f);
  float LatencyNow() const;

  HouseAdFill fill_;
  HouseAdTimes times_;
  uint64_t rng_;
  bool initialized_ = false;
  bool verbose_ = false;
  bool ready_[2] = {false, false};
  bool loading_[3] = {false, false, false};
  std::vector<double> loadTimes_[3];
  int shows_[3] = {0, 0, 0};
  std::optional<Showing> current_;
  bool bannerCreated_ = false, bannerLoaded_ = false, bannerShown_ = false, bannerPaid_ = false;
  int bannerGeneration_ = 0;  // a banner destroyed while loading ignores its late answer
  std::string bannerUnit_;
  engine::Color bannerBackground_{0, 0, 0, 0};
  std::map<std::string, std::map<std::string, std::string>> extras_;

  struct Notice {
    double dueAt;
    uint64_t order;
    std::function<void()> deliver;
  };
  std::vector<Notice> notices_, due_;
  uint64_t nextOrder_ = 0;
};

// The stand-in bidding network: answers every bid after a short latency; with a house network
// that does not fill, the bid fails (which never stops the load).
class HouseBidding : public BiddingNetwork {
 public:
  explicit HouseBidding(const HouseAds* ads, float latency = 0.2f) : ads_(ads), latency_(latency) {}
  // Throws std::runtime_error for an empty application id, as the network refuses to start.
  void Initialize(const std::string& appId) override;
  bool IsInitialized() const override { return initialized_; }
  void SetTestMode(bool on) override { testMode_ = on; }
  void SetLogging(bool on) override { logging_ = on; }
  void RequestBid(const BidRequest& request, std::function<void(bool, const std::string&)> done) override;
  void Tick(double now);
  bool TestMode() const { return testMode_; }

 private:
  struct Pending {
    double dueAt;
    bool ok;
    std::string answer;
    std::function<void(bool, const std::string&)> done;
  };
  const HouseAds* ads_;  // not owned: asked how it fills
  float latency_;
  bool initialized_ = false, testMode_ = false, logging_ = false;
  std::vector<Pending> pending_;
};

}  // namespace zumbly
