/*
 * Simulates an ad mediation service and a bidding network in memory, driven by Tick. Requests
 * change the state at once, but their answers are queued with a due time and delivered by a later
 * Tick, so callers see the same delayed flow as with a real service. For interstitial and rewarded
 * ads, Load makes a format ready, Show uses that up and fills current_, and Tick or Close ends the
 * showing. Banners keep flags of their own and a generation number that tells a late answer from a
 * current one.
 */
#include "services/house_ads.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"

namespace zumbly {

namespace {
constexpr const char* kNetwork = "House";
constexpr const char* kPlacement = "house";
constexpr int kNoNetwork = -1009;  // the load failed: no connection
const char* FormatName(HouseAdFormat f) {
  switch (f) {
    case HouseAdFormat::Interstitial: return "INTER";
    case HouseAdFormat::Rewarded: return "REWARDED";
    case HouseAdFormat::Banner: return "BANNER";
  }
  return "?";
}
// The enumerator's value indexes loading_, ready_, shows_ and loadTimes_, so a new format needs a
// place in each of them.
int Index(HouseAdFormat f) { return static_cast<int>(f); }
}  // namespace

bool ParseHouseAdFill(std::string_view text, HouseAdFill& out) {
  if (text == "fill") out = HouseAdFill::Fill;
  else if (text == "empty") out = HouseAdFill::Empty;
  else if (text == "fail") out = HouseAdFill::Fail;
  else if (text == "slow") out = HouseAdFill::Slow;
  else return false;
  return true;
}

const char* HouseAdFillName(HouseAdFill fill) {
  switch (fill) {
    case HouseAdFill::Fill: return "fill";
    case HouseAdFill::Empty: return "empty";
    case HouseAdFill::Fail: return "fail";
    case HouseAdFill::Slow: return "slow";
  }
  return "?";
}

// The seed goes through one generator step here, so seed 0 does not leave the state at zero. The
// same seed and the same order of paid impressions give the same revenues.
HouseAds::HouseAds(HouseAdFill fill, HouseAdTimes times, uint64_t seed)
    : fill_(fill), times_(times), rng_(seed * 6364136223846793005ull + 1442695040888963407ull) {
  notices_.reserve(16);
  due_.reserve(16);
}

void HouseAds::SetFill(HouseAdFill fill) {
  // A load asked for under Empty holds its loading flag and gets no answer. Unless the flags are
  // cleared on leaving Empty, Load would turn away each later request for that format as still
  // running.
  if (fill_ == HouseAdFill::Empty && fill != HouseAdFill::Empty)
    for (bool& l : loading_) l = false;
  fill_ = fill;
}

double HouseAds::Now() const { return engine::Engine::Current() ? engine::Time::realtimeSinceStartup() : 0.0; }

float HouseAds::LatencyNow() const { return fill_ == HouseAdFill::Slow ? times_.slowLatency : times_.latency; }

void HouseAds::Later(double delay, std::function<void()> notice) {
  // Even a delay of 0 waits for a Tick, so the caller finishes its own state changes before a
  // handler runs. The order number keeps notices with the same due time in the order they were
  // queued.
  notices_.push_back({Now() + delay, nextOrder_++, std::move(notice)});
}

void HouseAds::Tick(double now) {
  if (current_) {
    Showing& s = *current_;
    if (now - s.shownAt >= s.countdown) {
      // The rewarded flag keeps the reward to one per showing, since this branch is reached on
      // each tick after the countdown while the ad stays open. The reward is queued before Close
      // queues the hidden notice, so handlers hear of it first.
      if (s.format == HouseAdFormat::Rewarded && !s.rewarded) {
        s.rewarded = true;
        AdInfo info = Info(s.format, s.unit);
        Later(0, [this, info] { rewarded.rewardReceived.Invoke(info.adUnitIdentifier, info); });
      }
      if (autoClose) Close();
    }
  }
  if (notices_.empty()) return;
  // Handlers may queue more notices; those wait for a later tick, so one tick never loops.
  due_.clear();
  for (size_t i = 0; i < notices_.size();) {
    if (notices_[i].dueAt <= now) {
      due_.push_back(std::move(notices_[i]));
      notices_.erase(notices_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // std::sort does not keep equal elements in place, so the order number settles ties. Without it
  // a hidden notice could overtake the reward queued at the same moment.
  std::sort(due_.begin(), due_.end(),
            [](const Notice& a, const Notice& b) { return a.dueAt != b.dueAt ? a.dueAt < b.dueAt : a.order < b.order; });
  // Handlers queue into notices_, never into due_, so due_ stays put while it is delivered.
  for (Notice& n : due_) n.deliver();
  due_.clear();
}

AdInfo HouseAds::Info(HouseAdFormat f, const std::string& unit, double revenue) const {
  AdInfo info;
  info.adUnitIdentifier = unit;
  info.adFormat = FormatName(f);
  info.networkName = kNetwork;
  info.placement = kPlacement;
  info.revenue = revenue;
  info.waterfall.name = "house waterfall";
  info.waterfall.testName = "none";
  info.waterfall.latencyMillis = static_cast<int>(std::lround(LatencyNow() * 1000));
  info.waterfall.responses.push_back({kNetwork, "loaded", info.waterfall.latencyMillis, "house", ""});
  return info;
}

AdError HouseAds::Error(HouseAdFormat, int code, std::string message) const {
  AdError e;
  e.code = code;
  // The message is copied here and moved only into the response below; swapping the two would
  // leave this one empty.
  e.message = message;
  e.waterfall.name = "house waterfall";
  e.waterfall.testName = "none";
  e.waterfall.latencyMillis = static_cast<int>(std::lround(LatencyNow() * 1000));
  e.waterfall.responses.push_back({kNetwork, "failed", e.waterfall.latencyMillis, "house", std::move(message)});
  return e;
}

AdNotices& HouseAds::NoticesOf(HouseAdFormat f) {
  switch (f) {
    case HouseAdFormat::Interstitial: return interstitial;
    case HouseAdFormat::Rewarded: return rewarded;
    case HouseAdFormat::Banner: break;
  }
  return banner;
}

// A small made-up revenue per impression, in the range a real network pays (US dollars).
double HouseAds::MadeUpRevenue(HouseAdFormat f) {
  rng_ = rng_ * 6364136223846793005ull + 1442695040888963407ull;
  // The top 53 bits fill a double exactly and give u from 0 up to but not including 1. The revenue
  // thus lies between one and two times the base: an interstitial with u = 0.5 pays 0.008 * 1.5 =
  // 0.012. Rounding keeps six decimals.
  const double u = static_cast<double>(rng_ >> 11) / static_cast<double>(1ull << 53);
  const double base = f == HouseAdFormat::Rewarded ? 0.015 : f == HouseAdFormat::Interstitial ? 0.008 : 0.0004;
  return std::round(base * (1.0 + u) * 1e6) / 1e6;
}

void HouseAds::Initialize(const std::string&) {
  // Initialisation is asynchronous, as a real service's is: the answer comes with the first tick.
  Later(0, [this] {
    initialized_ = true;
    initialized.Invoke(true);
  });
}

void HouseAds::ShowDebugger() { engine::Log::Info("[house ads] mediation debugger: fill {}", HouseAdFillName(fill_)); }

void HouseAds::Load(HouseAdFormat f, const std::string& unit) {
  const int i = Index(f);
  // Each call is recorded, including those turned away below, so the list shows when loads were
  // asked for and not how many were started.
  loadTimes_[i].push_back(Now());
  if (loading_[i]) return;  // one request at a time per format, as the services do
  // A banner may be loaded again while one is loaded; the other formats keep their ready ad until
  // Show takes it.
  if (f != HouseAdFormat::Banner && ready_[i]) return;
  if (fill_ == HouseAdFill::Empty) {
    loading_[i] = true;  // never answered: nothing ever becomes ready
    return;
  }
  loading_[i] = true;
  AdNotices& n = NoticesOf(f);
  if (fill_ == HouseAdFill::Fail) {
    AdError e = Error(f, kNoNetwork, "house ads: no connection");
    Later(times_.latency, [this, i, &n, unit, e] {
      loading_[i] = false;
      n.loadFailed.Invoke(unit, e);
    });
    return;
  }
  AdInfo info = Info(f, unit);
  // The number is copied at request time. If the banner is destroyed or created anew before the
  // answer is due, the numbers differ and the answer cannot mark the newer banner as loaded.
  const int generation = bannerGeneration_;
  Later(LatencyNow(), [this, f, i, &n, unit, info, generation] {
    loading_[i] = false;
    if (f == HouseAdFormat::Banner) {
      if (generation != bannerGeneration_ || !bannerCreated_) return;
      bannerLoaded_ = true;
    } else {
      ready_[i] = true;
    }
    n.loaded.Invoke(unit, info);
  });
}

void HouseAds::Show(HouseAdFormat f, const std::string& unit) {
  AdNotices& n = NoticesOf(f);
  const int i = Index(f);
  // Only one full-screen ad can be up at a time, whatever its format. A refused Show leaves ready_
  // as it was, so an ad blocked by another can still be shown later.
  if (!ready_[i] || current_) {
    AdError e = Error(f, -23, current_ ? "house ads: another ad is on screen" : "house ads: not ready");
    AdInfo info = Info(f, unit);
    Later(0, [&n, unit, e, info] { n.displayFailed.Invoke(unit, e, info); });
    return;
  }
  // Clearing this now lets the next Load for the format be accepted while this ad is still on
  // screen.
  ready_[i] = false;
  ++shows_[i];
  current_ = Showing{f, unit, Now(),
                     f == HouseAdFormat::Rewarded ? times_.rewardedCountdown : times_.interstitialCountdown, false};
  AdInfo info = Info(f, unit, MadeUpRevenue(f));
  // Both notices go out from one queued entry, so revenue follows display directly with no other
  // notice between them.
  Later(0, [&n, unit, info] {
    n.displayed.Invoke(unit, info);
    n.revenuePaid.Invoke(unit, info);
  });
}

int HouseAds::SecondsLeft() const {
  if (!current_) return 0;
  double left = current_->countdown - (Now() - current_->shownAt);
  // Rounds up so that a started second still counts: 3.2 seconds left shows 4. The small
  // subtraction keeps a rounding error just above 3 from showing as 4.
  return left <= 0 ? 0 : static_cast<int>(std::ceil(left - 1e-9));
}

bool HouseAds::CloseButtonShown() const { return current_ && Now() - current_->shownAt >= current_->countdown; }

void HouseAds::Close() {
  if (!current_) return;
  // The showing is copied before the reset because its format and unit are still needed for the
  // hidden notice. With current_ empty, a second Close does nothing.
  Showing s = *current_;
  current_.reset();
  AdInfo info = Info(s.format, s.unit);
  AdNotices& n = NoticesOf(s.format);
  // An early close of a rewarded ad goes without its reward notice: only the hidden one follows.
  Later(0, [&n, info] { n.hidden.Invoke(info.adUnitIdentifier, info); });
}

void HouseAds::SetLocalExtraParameter(const std::string& unit, const std::string& key, const std::string& value) {
  extras_[unit][key] = value;
}

std::string HouseAds::LocalExtra(const std::string& unit, const std::string& key) const {
  auto u = extras_.find(unit);
  // Looking up with find leaves the map unchanged. An unknown unit or key reads as empty text, the
  // same as a stored empty value.
  if (u == extras_.end()) return {};
  auto k = u->second.find(key);
  return k == u->second.end() ? std::string{} : k->second;
}

void HouseAds::CreateBanner(const std::string& unit, BannerPosition) {
  ++bannerGeneration_;
  bannerCreated_ = true;
  bannerLoaded_ = false;
  bannerPaid_ = false;
  bannerUnit_ = unit;
  // A request for an earlier banner may still hold the flag, and Load would then return without
  // asking for the new one. The generation is raised before Load too, since Load copies it.
  loading_[Index(HouseAdFormat::Banner)] = false;
  Load(HouseAdFormat::Banner, unit);
}

void HouseAds::SetBannerBackgroundColor(const std::string&, engine::Color color) { bannerBackground_ = color; }

void HouseAds::ShowBanner(const std::string& unit) {
  ++shows_[Index(HouseAdFormat::Banner)];
  bannerShown_ = true;
  // The impression is paid the first time a loaded banner comes on screen.
  if (bannerCreated_ && bannerLoaded_ && !bannerPaid_) {
    bannerPaid_ = true;
    AdInfo info = Info(HouseAdFormat::Banner, unit, MadeUpRevenue(HouseAdFormat::Banner));
    Later(0, [this, unit, info] {
      banner.displayed.Invoke(unit, info);
      banner.revenuePaid.Invoke(unit, info);
    });
  }
}

void HouseAds::HideBanner(const std::string&) { bannerShown_ = false; }

void HouseAds::DestroyBanner(const std::string&) {
  ++bannerGeneration_;
  bannerCreated_ = bannerLoaded_ = bannerShown_ = false;
  loading_[Index(HouseAdFormat::Banner)] = false;
}

// ------------------------------------------------------------------ bidding

void HouseBidding::Initialize(const std::string& appId) {
  if (appId.empty()) throw std::runtime_error("house bidding: no application id");
  initialized_ = true;
}

void HouseBidding::RequestBid(const BidRequest& r, std::function<void(bool, const std::string&)> done) {
  const double now = engine::Engine::Current() ? engine::Time::realtimeSinceStartup() : 0.0;
  // The outcome is fixed when the bid is asked for, so a later change of fill does not touch it.
  // Without an ad service attached, bids succeed. A display slot "a" of 320 by 50 answers
  // "house-bid:a:320x50"; a video one has ":video" at the end.
  const bool fills = !ads_ || ads_->Fill() == HouseAdFill::Fill || ads_->Fill() == HouseAdFill::Slow;
  std::string answer = fills ? fmt::format("house-bid:{}:{}x{}{}", r.slot, r.width, r.height, r.video ? ":video" : "")
                             : std::string("house-bid: no bid");
  pending_.push_back({now + latency_, fills, std::move(answer), std::move(done)});
}

void HouseBidding::Tick(double now) {
  for (size_t i = 0; i < pending_.size();) {
    if (pending_[i].dueAt > now) {
      ++i;
      continue;
    }
    // The entry is moved out and erased before its callback runs, because the callback may request
    // another bid and so grow pending_, which would invalidate a reference into it. The index
    // stays put, as the next entry has slid into this place.
    Pending p = std::move(pending_[i]);
    pending_.erase(pending_.begin() + static_cast<long>(i));
    if (p.done) p.done(p.ok, p.answer);
  }
}

}  // namespace zumbly
