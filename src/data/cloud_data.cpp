#include "data/cloud_data.h"

#include <nlohmann/json.hpp>

#include "services/services.h"

namespace zumbly {

void CloudData::Initialize() { SetData(CloudDataFormat{}); }

void CloudData::SetData(const CloudDataFormat& f) {
  DeviceId = f.DeviceId;
  AdFlag = f.AdFlag;
  MaxScore = f.MaxScore;
  ClearCount = f.ClearCount;
  Review = f.Review;
}

CloudDataFormat CloudData::ToFormat() const { return {DeviceId, AdFlag, MaxScore, ClearCount, Review}; }

std::string CloudData::ToJson() const {
  nlohmann::ordered_json j;
  j["DeviceId"] = DeviceId;
  j["AdFlag"] = AdFlag;
  j["MaxScore"] = MaxScore;
  j["ClearCount"] = ClearCount;
  j["Review"] = Review;
  return j.dump();
}

bool CloudData::FromJson(const std::string& text, CloudDataFormat& out) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  CloudDataFormat f;
  if (auto it = j.find("DeviceId"); it != j.end() && it->is_string()) f.DeviceId = it->get<std::string>();
  if (auto it = j.find("AdFlag"); it != j.end() && it->is_boolean()) f.AdFlag = it->get<bool>();
  if (auto it = j.find("MaxScore"); it != j.end() && it->is_number_integer()) f.MaxScore = it->get<int32_t>();
  if (auto it = j.find("ClearCount"); it != j.end() && it->is_number_integer()) f.ClearCount = it->get<int32_t>();
  if (auto it = j.find("Review"); it != j.end() && it->is_boolean()) f.Review = it->get<bool>();
  out = f;
  return true;
}

void CloudData::Save() { Platform().SaveCloud("data", ToJson()); }

void CloudData::Load() {
  Platform().LoadCloud("data", [this](bool ok, const std::string& text) {
    CloudDataFormat f;
    if (ok && FromJson(text, f)) SetData(f);
    else Save();  // nothing usable stored: the local record seeds the cloud
    isCloudDataLoaded_ = true;
    onLoaded_.Invoke();
  });
}

std::string CloudData::ToString() const {
  auto b = [](bool v) { return v ? "True" : "False"; };
  return "cloud data - \ndevice id: " + DeviceId + "\nad flag: " + b(AdFlag) + " \nmax score: " + std::to_string(MaxScore) +
         " \nclear count: " + std::to_string(ClearCount) + " \nreview: " + b(Review);
}

}  // namespace zumbly
