// The player's accessibility wishes, shared by the settings, the art and the effects.
#pragma once

#include <optional>

namespace zumbly {

// Which colour-vision deficiency the pieces' colours are chosen for. Stored as its number.
enum class ColorVision : int {
  Off = 0,         // the game's own colours
  RedGreen = 1,    // apart for protanopia and deuteranopia
  BlueYellow = 2,  // apart for tritanopia
};
constexpr int kColorVisionCount = 3;

// The system's own "reduce motion" wish, where the game can read one: the platform's (the
// browser's prefers-reduced-motion), else GTK's
// gtk-enable-animations in $XDG_CONFIG_HOME/gtk-3.0/settings.ini (or ~/.config/...); an
// unreadable or silent file gives no answer.
std::optional<bool> SystemPrefersReducedMotion();

}  // namespace zumbly
