// The zumbly executable's command line: which mode to run and with what options. Every mistake
// gets one line that names the flag, the value and what would have been accepted, and exit code
// 2, so a script that drives the game learns what it got wrong rather than getting a silent
// wrap-around or a game that stops before its first drop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/headless_game.h"

namespace zumbly {

enum class RunMode { Desktop, Headless, Screenshot, Leaderboard, Replay, Help };

struct CommandLine {
  RunMode mode = RunMode::Desktop;
  HeadlessOptions headless;  // seed, games, drops, bot, data folder
  bool dropsGiven = false;
  bool adsGiven = false;     // screenshot mode: the house ads run (the banner shows) only when asked
  std::string screenshot;  // the PNG to write in screenshot mode
  std::string until;       // screenshot mode: "game-over" plays the game to its end
  std::string open;        // screenshot mode: a popup kind's name, shown open
  std::string leaderboard;  // "daily" or "alltime": the board to print in leaderboard mode
  bool debug = false;      // the window's HUD shows the debug button
  std::string replay;      // replay mode: the record to play back headless
  std::string server;      // --server URL: a game server (headless, window, leaderboard); in headless.server too
  bool dailyChallenge = false;  // play today's challenge seed from the server
};

// The numbers a flag accepts, inclusive.
inline constexpr long long kMaxGames = 1000000;
inline constexpr long long kMaxDrops = 1000000;

struct ParsedCommandLine {
  CommandLine line;
  int exitCode = 0;     // 0: run; 2: a mistake (`error` says which)
  std::string error;    // one line, without the program's name
};

// `args` are the words after the program's name. Touches nothing on disk.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// A data folder named on the command line: used as it is when it exists, created when only its
// last part is missing (a typo higher up should not grow a tree of folders), else refused.
// False, with one line in `error`, when it cannot be used.
bool PrepareDataDir(const std::string& dir, std::string* error);

const char* UsageText();

// `text` for one line of an error: control characters become \n, \r, \t or \xNN, so a value
// typed with a newline in it cannot split the line. Everything else is kept as it is.
std::string OneLine(std::string_view text);

}  // namespace zumbly
