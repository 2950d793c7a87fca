// The one reset of everything process-wide, engine and game: the desktop run, the headless run
// and the test fixtures all start (or end) from it rather than each clearing its own list.
#pragma once

namespace zumbly {

// engine::ResetProcessState(), then the game's own: the piece registries and the next piece
// depth, the recorder, the sound-effect record and the ads and sharing slots (back to their
// quiet stand-ins) and the shared pieces' palette. Call with no Engine running.
void ResetProcessState();

}  // namespace zumbly
