// What the board did that a phone would show or make felt but a headless run cannot: the
// celebrations started, the coin amounts shown, the vibrations asked for and the merge totals.
// Tests and the headless summary read it. Each list keeps only its latest kKeep entries, so a
// long headless run does not grow it; ResetProcessState() empties it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zumbly {

struct MergeStats {
  int merges = 0;
  int largestKind = -1;
  long long scoreSum = 0;
};

class Recorder {
 public:
  static constexpr size_t kKeep = 256;

  static void Celebration(std::string_view name);
  static void CoinText(int amount);
  static void Vibration(int milliseconds);
  // A merge of two pieces of `kind` worth `score`; `made` when it produced a larger piece.
  static void Merge(int kind, int score, bool made);

  static const std::vector<std::string>& Celebrations();
  static const std::vector<int>& CoinTexts();
  static const std::vector<int>& Vibrations();
  // The totals since the last reset; the headless game zeroes them per game.
  static MergeStats& Merges();

  static void Clear();
};

}  // namespace zumbly
