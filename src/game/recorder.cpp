/*
 * Keeps a process-wide log in one function-local static, made on first use. The three event lists
 * go through Keep, which bounds them, while merges are only added up.
 */
#include "game/recorder.h"

#include <algorithm>

namespace zumbly {

namespace {
struct Records {
  std::vector<std::string> celebrations;
  std::vector<int> coinTexts;
  std::vector<int> vibrations;
  MergeStats merges;
};
Records& State() {
  static Records r;
  return r;
}
template <typename T, typename V>
void Keep(std::vector<T>& list, V&& value) {
  if (list.capacity() < Recorder::kKeep) list.reserve(Recorder::kKeep);  // then it never grows
  // The oldest entry goes before the new one is added, so the 257th never pushes the size past
  // 256.
  if (list.size() >= Recorder::kKeep) list.erase(list.begin());
  list.emplace_back(std::forward<V>(value));
}
}  // namespace

void Recorder::Celebration(std::string_view name) { Keep(State().celebrations, std::string(name)); }
void Recorder::CoinText(int amount) { Keep(State().coinTexts, amount); }
void Recorder::Vibration(int milliseconds) { Keep(State().vibrations, milliseconds); }

void Recorder::Merge(int kind, int score, bool made) {
  MergeStats& m = State().merges;
  ++m.merges;
  m.scoreSum += score;
  // The kind is that of the merged pair, so two pieces of kind 3 that make a larger one record 3.
  if (made) m.largestKind = std::max(m.largestKind, kind);
}

const std::vector<std::string>& Recorder::Celebrations() { return State().celebrations; }
const std::vector<int>& Recorder::CoinTexts() { return State().coinTexts; }
const std::vector<int>& Recorder::Vibrations() { return State().vibrations; }
MergeStats& Recorder::Merges() { return State().merges; }

void Recorder::Clear() { State() = Records{}; }

}  // namespace zumbly
