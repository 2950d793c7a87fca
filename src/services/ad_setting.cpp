/*
 * Builds an AdSetting from JSON text. LoadAdSetting reads the whole asset file into memory and
 * passes the text to ReadAdSetting, which fills the strings through a table that pairs each key
 * with its field. A file that cannot be opened, or a root that is not an object, gives a setting
 * with all strings empty, so an empty string is the result's only sign of a value that was not
 * found.
 */
#include "services/ad_setting.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "engine/json.h"
#include "engine/log.h"
#include "game/fruit_settings.h"

namespace zumbly {

AdSetting ReadAdSetting(std::string_view text) {
  AdSetting s;
  std::optional<engine::Json> j = engine::ParseJson(text, "ad setting");
  if (!j) return s;
  if (!j->is_object()) {
    engine::Log::Warning("ad setting: not a JSON object; no ad unit is set");
    return s;
  }
  // The pointers aim into the local s, so writing through them fills the value that is returned. A
  // new identifier needs a row here besides its field in AdSetting, with the key spelled exactly
  // as in the JSON.
  const std::pair<const char*, std::string*> fields[] = {
      {"sdkKey", &s.sdkKey},
      {"interstitialAdUnitId_Android", &s.interstitialAdUnitId_Android},
      {"rewardedAdUnitId_Android", &s.rewardedAdUnitId_Android},
      {"bannerAdUnitId_Android", &s.bannerAdUnitId_Android},
      {"interstitialAdUnitId_iOS", &s.interstitialAdUnitId_iOS},
      {"rewardedAdUnitId_iOS", &s.rewardedAdUnitId_iOS},
      {"bannerAdUnitId_iOS", &s.bannerAdUnitId_iOS},
      {"amazonAppId", &s.amazonAppId},
      {"amazonInterstitialAdUnitId_Android", &s.amazonInterstitialAdUnitId_Android},
      {"amazonRewardedAdUnitId_Android", &s.amazonRewardedAdUnitId_Android},
      {"amazonBannerAdUnitId_Android", &s.amazonBannerAdUnitId_Android},
      {"amazonInterstitialAdUnitId_iOS", &s.amazonInterstitialAdUnitId_iOS},
      {"amazonRewardedAdUnitId_iOS", &s.amazonRewardedAdUnitId_iOS},
      {"amazonBannerAdUnitId_iOS", &s.amazonBannerAdUnitId_iOS},
  };
  for (const auto& [name, field] : fields) {
    if (!j->contains(name)) {
      engine::Log::Warning("ad setting: \"{}\" is missing; that unit stays empty", name);
      continue;
    }
    *field = engine::JsonMember<std::string>(*j, name, "");
  }
  return s;
}

AdSetting LoadAdSetting() {
  const std::string path = AssetPath("ad_setting.json");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Log::Warning("ad setting: cannot read {}; no ad unit is set", path);
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ReadAdSetting(text.str());
}

}  // namespace zumbly
