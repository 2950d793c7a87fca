// The player's record that follows them from device to device: best score, finished games,
// whether they were sent to rate the game. Kept in the cloud under "data" as compact JSON, and
// the same text in the stored preferences under "CloudData": the local copy keeps the record
// across restarts and kills when no cloud answers, and seeds an empty or unreadable cloud copy.
#pragma once

#include <cstdint>
#include <string>

#include "engine/callback.h"

namespace zumbly {

struct CloudDataFormat {
  std::string DeviceId;
  bool AdFlag = false;
  int32_t MaxScore = 0;
  int32_t ClearCount = 0;
  bool Review = false;
};

class CloudData {
 public:
  static constexpr const char* kCloudKey = "data";
  static constexpr const char* kPrefsKey = "CloudData";

  std::string DeviceId;
  bool AdFlag = false;
  int32_t MaxScore = 0;
  int32_t ClearCount = 0;
  bool Review = false;

  void Initialize();
  void SetData(const CloudDataFormat& f);
  CloudDataFormat ToFormat() const;
  // The one writer of the record's text: {"DeviceId":"","AdFlag":false,"MaxScore":0,...}.
  std::string ToJson() const;
  // The one reader of the record's text, for the cloud copy and the local one alike. Members may
  // come in any order, a missing one keeps its initial value, an unknown one is ignored. The
  // whole record is checked first: a member of the wrong type, a count outside 0..2^31-1 or a
  // text that is not a JSON object fails, `out` is left untouched and `why` (when given) says
  // what was wrong, in one line.
  static bool FromJson(const std::string& text, CloudDataFormat& out, std::string* why = nullptr);

  // Reads the local copy from the stored preferences. Absent: the record keeps its values.
  // Unreadable: one warning, and the record keeps its values. Call once at start-up, after the
  // preferences are open and before the cloud load.
  void LoadLocal();
  // Asks the platform facade to store the record under "data" (its answer is not observed),
  // then writes the local copy and commits the preferences. The cloud copy goes first: a kill
  // between the two leaves the cloud ahead of the local copy, and the cloud wins at sign-in.
  void Save();
  // Save() without the commit, for a caller that commits the local copy together with its own
  // writes in one step.
  void SaveStaged();
  // Asks the platform facade for "data"; see OnLoaded. The facade calls it once after sign-in.
  void Load();
  std::string ToString() const;

  engine::Event<int>& OnMaxscoreChanged() { return onMaxscoreChanged_; }
  // Raised once the cloud load has ended, whatever its result.
  engine::Event<>& OnLoaded() { return onLoaded_; }
  bool IsCloudDataLoaded() const { return isCloudDataLoaded_; }
  void SetCloudDataLoaded(bool v) { isCloudDataLoaded_ = v; }

 private:
  void WriteLocal() const;
  void OnCloudLoaded(bool ok, const std::string& text);

  engine::Event<int> onMaxscoreChanged_;
  engine::Event<> onLoaded_;
  bool isCloudDataLoaded_ = false;
};

}  // namespace zumbly
