// The game without a window: whole games played by an autoplay bot through the real input path
// (touch down, move, up at the x it chooses), at full speed on the simulated clock. Prints one
// JSON line at start and one per finished game.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "services/house_ads.h"

namespace zumbly {

struct ReplayRecord;

struct HeadlessOptions {
  uint64_t seed = 1;
  int games = 1;           // finished games to play
  int drops = -1;          // stop after this many drops, saving as on quit (-1: no limit)
  std::string bot = "random";  // "random" or "greedy"
  std::string dataDir;     // empty: the stored preferences stay in memory
  std::string player;      // local player of the game services; empty: the machine's default
  float maxGameSeconds = 3600.0f;  // a game that runs this long is ended as stuck
  HouseAdFill ads = HouseAdFill::Fill;  // how the house-ad network behaves
  // Each finished game's replay record goes here (game 1) and to "FILE.N" (game N > 1); empty:
  // none. A run that resumes a saved board is not recorded: its start is not in the record.
  std::string recordPath;
  // Set: the run replays this record instead of letting the bot play, and prints only the
  // game-over line of the record's game. The other options come from the record.
  const ReplayRecord* replay = nullptr;
  // A game server's address (checked already): each finished game goes to it with its replay
  // record, on the server's `cycle` ("alltime", or "challenge" for the daily challenge's seed).
  std::string server;
  std::string cycle = "alltime";
};

struct HeadlessResult {
  int gamesFinished = 0;
  int drops = 0;
  double simSeconds = 0;
  double wallSeconds = 0;
  int lastScore = 0;
  bool scoreMatchedMerges = true;  // every finished game's score equalled the sum of its merges
  bool replayDiverged = false;     // a replay's game did not end on the frame its record says
};

class PopupLastChance;
class Popup;

// The popups the headless game needs, without pictures: the last chance with its two buttons,
// the loading ring and the network notice of the ads. Made in the current scene (call inside a
// build scope) and handed to the popup manager; all start closed.
struct HeadlessPopups {
  PopupLastChance* lastChance = nullptr;
  Popup* networkStatus = nullptr;
};
HeadlessPopups BuildHeadlessPopups();

HeadlessResult RunHeadless(const HeadlessOptions& options, std::ostream& out);

}  // namespace zumbly
