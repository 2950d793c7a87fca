// "Replay this record and tell me what it gives": the one path that plays a replay record back,
// shared by `zumbly --replay` and the score server's verifier. The board runs headless on the
// simulated clock from the record's seed and inputs alone, so the result is the game's own.
#pragma once

#include <ostream>
#include <string>

#include "content/replay_record.h"

namespace zumbly {

struct ReplayOutcome {
  enum class Status {
    Played,    // the record's game ended on its recorded frame; `score` is its final score
    Refused,   // not played: a record this build cannot replay (`error` says why)
    Diverged,  // played, but the game did not end as the record says
  };
  Status status = Status::Refused;
  int score = 0;
  std::string error;     // one line, for Refused and Diverged
  std::string gameOver;  // the game-over JSON line of the record's game (Played)
};

// Plays `record` back. The game-over line of the record's game also goes to `out` when given.
// Uses the process-wide engine state: one replay at a time per process.
ReplayOutcome PlayReplay(const ReplayRecord& record, std::ostream* out = nullptr);

// Parses `bytes` as a record first; a record that does not parse is Refused with the parse error.
ReplayOutcome PlayReplayText(const std::string& bytes, std::ostream* out = nullptr);

}  // namespace zumbly
