// A game's replay record: the seed and every input that reached the board, each on its frame, in
// a small text file with a magic line and version, the build flavour that played it and a
// checksum. A truncated, damaged or foreign record is refused with one line, never replayed.
//
//   zumbly-replay 3
//   flavour fp1       (the float path that played it: see BuildFlavour)
//   seed 7            (the seed of the run the game was played in)
//   random 9e3779b97f4a7c15  (the random generator's state as the game began; version 3 on)
//   ads fill
//   best 0
//   board -           (the saved board the game started from, as stored; "-": none; version 2 on)
//   source window     (who answered the game's questions: "bot" or "window"; version 4 on)
//   draws 2           (version 4 on: numbers the window drew for its music before the board began)
//   game 1            (which game of its run it was)
//   end 5012          (the frame on which the recorded game ended)
//   inputs 3
//   120 m 44f00000 45000000   (frame, kind, screen x and y as the float's bits)
//   122 d
//   130 M 3f000000 40a00000   (M and L: a board point, as the float's bits, not a screen one; version 4 on)
//   ...
//   events 2          (version 4 on: what the window's player did besides the board's inputs)
//   0 s 3f800000      (the time scale from this frame on, as the float's bits)
//   900 c             (c: the last chance taken, n: declined, r: a new game, R: one for a new skin)
//   checksum 0123456789abcdef (FNV-1a 64 of every byte above this line)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/random.h"
#include "game/game_manager.h"
#include "services/house_ads.h"

namespace zumbly {

// Version 3 records hold one game each: it begins where that game began (the generator's state and
// the stored board), on an engine of its own, and its frames count from that start.
// Versions 1 and 2 hold a whole run up to the recorded game, played on one engine from the run's
// seed: checking game N of such a run plays N games. Version 1 had no board line (its runs are
// taken to start without a saved board).
// Version 4 names who answered the game's questions: the bot, or a player in the window, whose
// record holds their answers and pauses as events, its moves and taps as board points, and its
// whole run (the window plays its games on one engine), replayed as the older versions are.
inline constexpr int kReplayVersion = 4;

struct ReplayInput {
  int64_t frame = 0;  // frames of the run (1/60 s each) before the one the input came on
  GameManager::BoardInput input;
};

// Who answered a run's questions (the last chance, the next game). The bot answers as it always
// does, so a replay can answer for it; a player in the window answers when they like, so their
// answers and the pauses their popups made are in the record as events.
enum class ReplaySource { Bot, Window };

// Applied before the frame it names, in the order recorded.
struct ReplayEvent {
  enum class Kind : char {
    TimeScale = 's',    // the game's time scale from this frame on (a popup's pause and its end)
    Continue = 'c',     // the last chance taken
    Decline = 'n',      // the last chance declined
    Restart = 'r',      // a new game on the finished board
    RestartSkin = 'R',  // a new game for a change of skin
  };
  int64_t frame = 0;
  Kind kind = Kind::Restart;
  float scale = 1;  // TimeScale
};

struct ReplayRecord {
  int version = kReplayVersion;  // of the text it was read from or is to be written as
  std::string flavour;
  uint64_t seed = 1;
  uint64_t random = engine::Random::StateForSeed(1);  // version 3: the generator's state as the game began
  HouseAdFill ads = HouseAdFill::Fill;
  int best = 0;     // the best score when the run began
  // The stored board the run began from ("GameData": an empty board still names the current and
  // the next piece, which a first start draws instead); empty: none was stored. One line.
  std::string board;
  // Which game of the run this record ends with. Versions 1 and 2: the inputs hold the earlier
  // ones too, and the replay plays them all; version 3: the record is that game alone.
  int game = 1;
  int64_t endFrame = 0;  // frames from the start of the record's play (the run, or the game for version 3)
  std::vector<ReplayInput> inputs;
  ReplaySource source = ReplaySource::Bot;  // version 4
  // Window only: numbers taken from the random stream for the music's tune before the board's
  // first frame dealt anything (the window's HUD picks the tune once more than the board does).
  int startDraws = 0;
  std::vector<ReplayEvent> events;  // Window only
  // Whether a replay plays the record's whole run on one engine (versions 1 and 2, and the
  // window's records) rather than its game alone.
  bool WholeRun() const { return version < 3 || source == ReplaySource::Window; }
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

// Whether the record's game faced exactly the pieces its seed gives: it begins from the state
// the seed itself sets and from no stored board (which would name the first two pieces), and
// for the older versions it is the run's first game. Else false with one line in `why`.
bool StartsFromItsSeed(const ReplayRecord& record, std::string* why);

// Written as the record's own `version` (1 to kReplayVersion), so an old record read and
// written back stays what it was.
std::string FormatReplay(const ReplayRecord& record);
// False, with one line in `error`, for anything but a whole, unchanged record of this version.
bool ParseReplay(const std::string& bytes, ReplayRecord* out, std::string* error);

bool SaveReplay(const std::string& path, const ReplayRecord& record, std::string* error);
bool LoadReplay(const std::string& path, ReplayRecord* out, std::string* error);

}  // namespace zumbly
