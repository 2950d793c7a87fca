// The engine's process-wide state in one place: input, the interface's pointer, the log, the
// haptics record, the random generator, the audio device, the stored preferences and the
// interface fonts. Everything else lives in an Engine and goes with it.
#pragma once

namespace engine {

// Puts all of it back as a fresh process has it: no touch, no selection, an empty log (where it
// echoes stays the caller's choice), no vibrations, the start-up random state, the null audio
// device with an empty record (a real device is closed first), in-memory preferences (a file
// store is committed and closed) and no interface fonts. Call with no Engine running; the
// game's own reset calls this.
void ResetProcessState();

}  // namespace engine
