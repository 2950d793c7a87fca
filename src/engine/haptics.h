// The device's vibration motor. Desktops have none: the stand-in writes each request to the log
// and keeps the recent ones, so tests and the headless game can read what a phone would feel.
#pragma once

#include <vector>

namespace engine {

class Haptics {
 public:
  static void Vibrate(int milliseconds);
  // The durations asked for since the last Clear, oldest first (only the recent ones are kept).
  static const std::vector<int>& Calls();
  static void Clear();
};

}  // namespace engine
