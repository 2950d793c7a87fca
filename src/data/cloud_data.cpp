/*
 * Keeps the player's record in memory and moves it as one JSON text between the stored preferences
 * and the cloud. LoadLocal fills it first; Load then asks the platform, and OnCloudLoaded either
 * adopts the cloud's record or stores the local one there. Both reading paths go through FromJson,
 * so a bad text never changes the record in part.
 */
#include "data/cloud_data.h"

#include <fmt/format.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/prefs.h"
#include "services/platform.h"

namespace zumbly {

namespace {
// The record's member names, in the order they are written; the reader uses the same names.
constexpr const char* kDeviceId = "DeviceId";
constexpr const char* kAdFlag = "AdFlag";
constexpr const char* kMaxScore = "MaxScore";
constexpr const char* kClearCount = "ClearCount";
constexpr const char* kReview = "Review";

using Json = nlohmann::json;

// An absent member counts as success and leaves `out` alone, so the caller's initial value stands.
bool ReadBool(const Json& j, const char* name, bool& out, std::string& why) {
  auto it = j.find(name);
  if (it == j.end()) return true;
  if (!it->is_boolean()) {
    why = fmt::format("\"{}\" is not true or false", name);
    return false;
  }
  out = it->get<bool>();
  return true;
}

bool ReadCount(const Json& j, const char* name, int32_t& out, std::string& why) {
  auto it = j.find(name);
  if (it == j.end()) return true;
  // The parser keeps non-negative whole numbers as unsigned, so they are compared as uint64_t
  // first; a huge one cannot turn negative and slip through. 2147483647 passes, 2147483648 fails,
  // -1 fails in the signed branch, and 5.0 fails as a non-integer.
  bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
              : it->is_number_integer() ? it->get<int64_t>() >= 0 && it->get<int64_t>() <= std::numeric_limits<int32_t>::max()
                                        : false;
  if (!fits) {
    why = fmt::format("\"{}\" is not a whole number from 0 to {}", name, std::numeric_limits<int32_t>::max());
    return false;
  }
  out = static_cast<int32_t>(it->get<int64_t>());
  return true;
}
}  // namespace

// Resets the five record members only; the loaded flag and the listeners stay as they are.
void CloudData::Initialize() { SetData(CloudDataFormat{}); }

void CloudData::SetData(const CloudDataFormat& f) {
  DeviceId = f.DeviceId;
  AdFlag = f.AdFlag;
  MaxScore = f.MaxScore;
  ClearCount = f.ClearCount;
  Review = f.Review;
}

// The values are matched by position, so their order must follow CloudDataFormat's; swapping the
// two counts would still compile.
CloudDataFormat CloudData::ToFormat() const { return {DeviceId, AdFlag, MaxScore, ClearCount, Review}; }

std::string CloudData::ToJson() const {
  // The ordered type writes members in the order they are set here; the plain one would sort them
  // by name.
  nlohmann::ordered_json j;
  j[kDeviceId] = DeviceId;
  j[kAdFlag] = AdFlag;
  j[kMaxScore] = MaxScore;
  j[kClearCount] = ClearCount;
  j[kReview] = Review;
  return j.dump();
}

bool CloudData::FromJson(const std::string& text, CloudDataFormat& out, std::string* why) {
  std::string reason;
  // With exceptions turned off, malformed text gives a discarded value, which the check below
  // catches.
  Json j = Json::parse(text, nullptr, false);
  CloudDataFormat f;
  bool ok = !j.is_discarded() && j.is_object();
  if (!ok) reason = text.empty() ? "the text is empty" : "the text is not a JSON object";
  if (ok) {
    auto id = j.find(kDeviceId);
    if (id != j.end() && !id->is_string()) {
      reason = fmt::format("\"{}\" is not a text", kDeviceId);
      ok = false;
    } else if (id != j.end()) {
      f.DeviceId = id->get<std::string>();
    }
  }
  // The chain stops at the first member that fails, so `reason` names that one.
  ok = ok && ReadBool(j, kAdFlag, f.AdFlag, reason) && ReadCount(j, kMaxScore, f.MaxScore, reason) &&
       ReadCount(j, kClearCount, f.ClearCount, reason) && ReadBool(j, kReview, f.Review, reason);
  if (!ok) {
    if (why) *why = reason;
    return false;
  }
  // Reached only when every member passed, which is what keeps `out` untouched on failure.
  out = f;
  return true;
}

void CloudData::LoadLocal() {
  if (!engine::PlayerPrefs::HasKey(kPrefsKey)) return;
  CloudDataFormat f;
  std::string why;
  if (FromJson(engine::PlayerPrefs::GetString(kPrefsKey), f, &why)) SetData(f);
  else engine::Log::Warning("stored player record is unreadable ({}); starting from best 0 and no finished games", why);
}

void CloudData::WriteLocal() const { engine::PlayerPrefs::SetString(kPrefsKey, ToJson()); }

void CloudData::SaveStaged() {
  std::string text = ToJson();
  // One text serves both copies, so they cannot differ. Without a platform only the local copy is
  // written.
  if (Platform* p = Platform::Instance()) p->SaveCloud(kCloudKey, text, nullptr);
  engine::PlayerPrefs::SetString(kPrefsKey, text);
}

void CloudData::Save() {
  SaveStaged();
  engine::PlayerPrefs::Save();
}

void CloudData::Load() {
  Platform* p = Platform::Instance();
  // With no platform this ends as a failed load before Load returns, so listeners must subscribe
  // to OnLoaded beforehand.
  if (!p) return OnCloudLoaded(false, {});
  // The callback holds a bare `this`, so the record must outlive the answer.
  p->LoadCloud(kCloudKey, [this](bool ok, const std::string& text) { OnCloudLoaded(ok, text); });
}

void CloudData::OnCloudLoaded(bool ok, const std::string& text) {
  CloudDataFormat f;
  std::string why;
  if (ok && FromJson(text, f, &why)) {
    // The cloud record replaces the local one whole, with no merging: a local best of 500 gives
    // way to a cloud best of 300.
    SetData(f);
    // The account's record is the one that counts from now on; the local copy follows it.
    WriteLocal();
    engine::PlayerPrefs::Save();
  } else {
    // Nothing stored yet (a new account) is the usual case and no fault; a failed or unreadable
    // load is. Either way the local record seeds the cloud.
    if (!ok) engine::Log::Warning("player record: the cloud load failed; the local record is kept and stored");
    else if (!text.empty()) engine::Log::Warning("player record in the cloud is unreadable ({}); the local record replaces it", why);
    else engine::Log::Info("player record: nothing in the cloud yet; storing the local record");
    Save();
  }
  // Set before the event, so a listener that asks IsCloudDataLoaded gets true, even after a failed
  // load.
  isCloudDataLoaded_ = true;
  onLoaded_.Invoke();
}

std::string CloudData::ToString() const {
  auto b = [](bool v) { return v ? "True" : "False"; };
  return "cloud data - \ndevice id: " + DeviceId + "\nad flag: " + b(AdFlag) + " \nmax score: " + std::to_string(MaxScore) +
         " \nclear count: " + std::to_string(ClearCount) + " \nreview: " + b(Review);
}

}  // namespace zumbly
