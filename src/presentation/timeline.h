// A timed list of calls played on unscaled time (the game-over sequence runs while the board
// stands still). Playing again restarts it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"

namespace zumbly {

class Timeline : public engine::Component {
 public:
  struct Entry {
    float time;
    std::string name;
    std::function<void()> call;
  };
  std::vector<Entry> entries;  // in time order

  void Play();
  bool playing() const { return playing_; }

 private:
  engine::Routine Run();
  bool playing_ = false;
  engine::RoutineId running_;
};

}  // namespace zumbly
