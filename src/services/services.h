// The outside services the board calls at the end of a game: ads and the screenshot hand-off.
// Each is a seam with a quiet default; the ad and share layers install their own when they
// exist. Game services (leaderboards, the record's cloud copy) go through the Platform facade.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace zumbly {

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void ShowInterstitial() {}
  virtual void ShowBanner() {}
  virtual void HideBanner() {}
  virtual void DestroyBanner() {}
  // Reward first, then the close notice; failure instead of both when no ad could be shown.
  // Without an ad service the player is not made to wait: the reward comes at once.
  virtual void ShowRewarded(std::function<void()> onReward, std::function<void()> onClosed,
                            std::function<void()> /*onFailed*/) {
    if (onReward) onReward();
    if (onClosed) onClosed();
  }
};

class ShareService {
 public:
  virtual ~ShareService() = default;
  // Renders the box area to "<CacheDir()>/<fileName>.png"; calls back when done. The quiet
  // default draws nothing, so readers find no file and keep the picture they had.
  virtual void TakeScreenshot(const std::string& fileName, std::function<void()> done) {
    fileName_ = fileName;
    if (done) done();
  }
  virtual void Share(const std::string& subject, const std::string& text, const std::string& url) {
    (void)subject;
    (void)text;
    (void)url;
  }
  // True while the share sheet is up (interstitials wait for it to go).
  virtual bool IsSharing() const { return false; }
  // Shares the picture "<fileName>.png" of the cache with the texts.
  virtual void ShareScreenshot(const std::string& fileName, const std::string& subject, const std::string& text,
                               const std::string& url) {
    (void)fileName;
    Share(subject, text, url);
  }
  // The name (without ".png") of the last screenshot asked for; empty before the first.
  const std::string& FileName() const { return fileName_; }
  // The app's cache folder: "cache" in the data folder; empty while preferences are in memory.
  virtual std::filesystem::path CacheDir() const;

 protected:
  std::string fileName_;
};

// The services in use; never null (the quiet defaults stand in).
AdService& Ads();
ShareService& Sharing();
void SetAds(std::unique_ptr<AdService> s);
void SetSharing(std::unique_ptr<ShareService> s);

}  // namespace zumbly
