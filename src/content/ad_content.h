// The ad manager as the build ships it: our house-ad network standing in for the mediation
// service and the bidding network, events.jsonl standing in for attribution and analytics, and
// the screen the house ads show on: a full-screen card (the "Ad" badge, a countdown, a close
// button once the countdown has run out) and a 320 x 50 banner at the bottom of the window.
#pragma once

#include <filesystem>

#include "engine/object.h"
#include "engine/subscription.h"
#include "engine/ui.h"
#include "services/house_ads.h"

namespace zumbly {

class AdManager;
class SpriteLibrary;

struct AdOptions {
  HouseAdFill fill = HouseAdFill::Fill;
  HouseAdTimes times;
  bool autoClose = false;                  // headless: ads close themselves once they may
  const SpriteLibrary* art = nullptr;      // none: plain coloured panels (headless)
  std::filesystem::path eventsPath;        // empty: reports are only logged
};

// What the player sees of the house ads; pumps the house network every frame.
class HouseAdScreen : public engine::Component {
 public:
  HouseAds* ads = nullptr;          // owned by the ad manager on the same object
  HouseBidding* bidding = nullptr;  // the same
  engine::GameObject* card = nullptr;
  engine::GameObject* badge = nullptr;
  engine::GameObject* countdown = nullptr;
  engine::Text* countdownText = nullptr;
  engine::Button* closeButton = nullptr;
  engine::Image* cardPicture = nullptr;
  engine::GameObject* banner = nullptr;
  engine::Image* bannerBackground = nullptr;
  const engine::Sprite* interstitialPicture = nullptr;
  const engine::Sprite* rewardedPicture = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // Where the banner's top edge is, in screen pixels from the bottom, while it shows; else 0.
  float BannerTopPixels() const;

 private:
  void OnClose();
  engine::Subscription close_;
  int shownSeconds_ = -1;
};

// Makes the ad manager (once per run: a later call hands back the one there is) with the house
// network, the events file and the ad screen, in the current scene, and installs it behind the
// game's ad seam (Ads()). Call inside a build scope. The manager keeps itself across scene loads.
AdManager* BuildAdManager(const AdOptions& options);

}  // namespace zumbly
