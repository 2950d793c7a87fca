/*
 * Holds the ad and share services in function-local slots that build the quiet default on first
 * use, so a call made during static initialisation also finds one.
 */
#include "services/services.h"

#include "engine/prefs.h"

namespace zumbly {

namespace {
std::unique_ptr<AdService>& AdSlot() {
  static std::unique_ptr<AdService> s = std::make_unique<AdService>();
  return s;
}
std::unique_ptr<ShareService>& ShareSlot() {
  static std::unique_ptr<ShareService> s = std::make_unique<ShareService>();
  return s;
}
}  // namespace

std::filesystem::path ShareService::CacheDir() const {
  const std::filesystem::path& data = engine::PlayerPrefs::DataDir();
  return data.empty() ? std::filesystem::path{} : data / "cache";
}

AdService& Ads() { return *AdSlot(); }
ShareService& Sharing() { return *ShareSlot(); }
// Null puts a fresh default back. The service replaced is destroyed, so a reference taken from
// Ads() must not be kept across this call.
void SetAds(std::unique_ptr<AdService> s) { AdSlot() = s ? std::move(s) : std::make_unique<AdService>(); }
void SetSharing(std::unique_ptr<ShareService> s) { ShareSlot() = s ? std::move(s) : std::make_unique<ShareService>(); }

}  // namespace zumbly
