// The player's record that follows them from device to device: best score, finished games,
// whether they were sent to rate the game. Kept in the cloud under "data" as compact JSON.
#pragma once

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
  std::string DeviceId;
  bool AdFlag = false;
  int32_t MaxScore = 0;
  int32_t ClearCount = 0;
  bool Review = false;

  void Initialize();
  void SetData(const CloudDataFormat& f);
  CloudDataFormat ToFormat() const;
  std::string ToJson() const;
  // Reads a record; members in any order, missing ones keep their initial values. False when the
  // text is not a JSON object.
  static bool FromJson(const std::string& text, CloudDataFormat& out);
  void Save();
  void Load();
  std::string ToString() const;

  engine::Event<int>& OnMaxscoreChanged() { return onMaxscoreChanged_; }
  engine::Event<>& OnLoaded() { return onLoaded_; }
  bool IsCloudDataLoaded() const { return isCloudDataLoaded_; }
  void SetCloudDataLoaded(bool v) { isCloudDataLoaded_ = v; }

 private:
  engine::Event<int> onMaxscoreChanged_;
  engine::Event<> onLoaded_;
  bool isCloudDataLoaded_ = false;
};

}  // namespace zumbly
