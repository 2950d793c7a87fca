// What the play command does when it cannot open a window (no display, or one it cannot reach):
// it says so in one line, with how to get a window, and lets the autoplay bot play instead.
#pragma once

#include <cstdio>
#include <string>

#include "content/headless_game.h"

namespace zumbly {

// Writes the one line to `err` and plays `options` with the bot. The bot's preferences stay in
// memory whatever `options.dataDir` says: nothing is written to the data folder, so a player's
// saved board is never played over. Its JSON lines and the board's routine warnings are not
// shown (that is what --headless is for); errors still are.
void PlayWithoutWindow(HeadlessOptions options, const std::string& why, std::FILE* err);

}  // namespace zumbly
