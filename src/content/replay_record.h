// A game's replay record: the seed and every input that reached the board, each on its frame, in
// a small text file with a magic line and version, the build flavour that played it and a
// checksum. A truncated, damaged or foreign record is refused with one line, never replayed.
//
//   zumbly-replay 1
//   flavour fp1       (the float path that played it: see BuildFlavour)
//   seed 7
//   ads fill
//   best 0
//   board -           (the saved board the run started from, as stored; "-": none; version 2 on)
//   game 1
//   end 5012          (the frame on which the recorded game ended)
//   inputs 3
//   120 m 44f00000 45000000   (frame, kind, screen x and y as the float's bits)
//   122 d
//   ...
//   checksum 0123456789abcdef (FNV-1a 64 of every byte above this line)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "services/house_ads.h"

namespace zumbly {

// Version 1 had no board line (its runs are taken to start without a saved board).
inline constexpr int kReplayVersion = 2;

struct ReplayInput {
  int64_t frame = 0;  // frames of the run (1/60 s each) before the one the input came on
  GameManager::BoardInput input;
};

struct ReplayRecord {
  std::string flavour;
  uint64_t seed = 1;
  HouseAdFill ads = HouseAdFill::Fill;
  int best = 0;     // the best score when the run began
  // The stored board the run began from ("GameData": an empty board still names the current and
  // the next piece, which a first start draws instead); empty: none was stored. One line.
  std::string board;
  int game = 1;     // which game of the run this record ends with (the inputs hold the earlier ones too)
  int64_t endFrame = 0;
  std::vector<ReplayInput> inputs;
};

// The build that plays: the float results of its maths decide the physics, so a record replays
// bit for bit only on the flavour that made it. Builds on one float path share a flavour.
std::string BuildFlavour();
// True when a record of `flavour` replays on this build; else false with one line in `error`.
bool FlavourReplaysHere(const std::string& flavour, std::string* error);

// Whether a run may start from this stored board and be recorded: none, or an empty board with
// no score (what a finished game leaves). A record's board is checked the same way, so a record
// cannot bring pieces or points that were never played for.
bool RecordableStartBoard(const std::string& board, std::string* why);

std::string FormatReplay(const ReplayRecord& record);
// False, with one line in `error`, for anything but a whole, unchanged record of this version.
bool ParseReplay(const std::string& bytes, ReplayRecord* out, std::string* error);

bool SaveReplay(const std::string& path, const ReplayRecord& record, std::string* error);
bool LoadReplay(const std::string& path, ReplayRecord* out, std::string* error);

}  // namespace zumbly
