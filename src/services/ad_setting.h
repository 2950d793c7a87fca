// The identifiers the ad manager runs with: the mediation account's key, its ad units per
// device system and the bidding network's slots. They are deployment values, kept in
// assets/ad_setting.json; read once at start and never changed while the game runs.
#pragma once

#include <string>
#include <string_view>

namespace zumbly {

class AdSetting {
 public:
  std::string sdkKey;
  std::string interstitialAdUnitId_Android, rewardedAdUnitId_Android, bannerAdUnitId_Android;
  std::string interstitialAdUnitId_iOS, rewardedAdUnitId_iOS, bannerAdUnitId_iOS;
  std::string amazonAppId;
  std::string amazonInterstitialAdUnitId_Android, amazonRewardedAdUnitId_Android, amazonBannerAdUnitId_Android;
  std::string amazonInterstitialAdUnitId_iOS, amazonRewardedAdUnitId_iOS, amazonBannerAdUnitId_iOS;

  const std::string& SDKKey() const { return sdkKey; }
  const std::string& InterstitialAdUnitId_Android() const { return interstitialAdUnitId_Android; }
  const std::string& RewardedAdUnitId_Android() const { return rewardedAdUnitId_Android; }
  const std::string& BannerAdUnitId_Android() const { return bannerAdUnitId_Android; }
  const std::string& InterstitialAdUnitId_iOS() const { return interstitialAdUnitId_iOS; }
  const std::string& RewardedAdUnitId_iOS() const { return rewardedAdUnitId_iOS; }
  const std::string& BannerAdUnitId_iOS() const { return bannerAdUnitId_iOS; }
  const std::string& AmazonAppID() const { return amazonAppId; }
  const std::string& AmazonInterstitialAdUnitId_Android() const { return amazonInterstitialAdUnitId_Android; }
  const std::string& AmazonRewardedAdUnitId_Android() const { return amazonRewardedAdUnitId_Android; }
  const std::string& AmazonBannerAdUnitId_Android() const { return amazonBannerAdUnitId_Android; }
  const std::string& AmazonInterstitialAdUnitId_iOS() const { return amazonInterstitialAdUnitId_iOS; }
  const std::string& AmazonRewardedAdUnitId_iOS() const { return amazonRewardedAdUnitId_iOS; }
  const std::string& AmazonBannerAdUnitId_iOS() const { return amazonBannerAdUnitId_iOS; }
};

// Reads the setting from JSON text. A field that is missing or not a text is logged and left
// empty; text that is not JSON is logged and gives an empty setting. Never throws.
AdSetting ReadAdSetting(std::string_view json);
// assets/ad_setting.json (ZUMBLY_ASSETS moves the folder); unreadable: logged, empty setting.
AdSetting LoadAdSetting();

}  // namespace zumbly
