// What the platform itself says the player wants, where the engine's backend can read it.
#pragma once

#include <optional>

namespace engine {

// The platform's own "reduce motion" wish: the browser's prefers-reduced-motion in the browser
// build (true for "reduce"). No answer where the backend has none to read (the desktop's own
// settings are read by the game).
std::optional<bool> PlatformPrefersReducedMotion();

}  // namespace engine
