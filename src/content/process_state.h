// The one reset of everything process-wide, engine and game: the desktop run, the headless run
// and the test fixtures all start (or end) from it rather than each clearing its own list.
#pragma once

namespace zumbly {

// engine::ResetProcessState(), then the game's own: the piece registries and the next piece
// depth, the recorder, the sound-effect record and the ads and sharing slots (back to their
// quiet stand-ins) and the shared pieces' palette. Call with no Engine running.
void ResetProcessState();

// The same reset between two games of one run that each get an engine of their own, leaving
// what the run carries from one game to the next: the random generator's state and the stored
// preferences (with the saved board and the player record in them). Call with no Engine running.
void ResetProcessStateBetweenGames();

}  // namespace zumbly
