// The big merges' celebrations as an editor would lay them out, on their own canvas between the
// HUD and the popups: the four characters (each rises from the bottom edge, cheers and sinks
// back; the fourth is moved by its bones), the three fanfares, the fireworks and the full-screen
// flash under them all. Everything starts hidden; the game controller sets each one off.
#pragma once

#include "content/art.h"
#include "data/variable.h"
#include "engine/ui.h"

namespace zumbly {

class Tween;
class Fanfare;
class Fireworks;
class SkeletalAnimation;

struct Celebrations {
  engine::Canvas* canvas = nullptr;
  Tween* doge[4] = {};
  SkeletalAnimation* skeleton = nullptr;  // doge[3]'s first child
  engine::GameObject* fanfare[3] = {};
  engine::GameObject* fireworks = nullptr;
  engine::Image* flash = nullptr;
};

// Made in the current scene (call inside a build scope). Each effect reads `reducedMotion` (may
// be null: full motion) when it plays; the variable must outlive the scene.
Celebrations BuildCelebrations(const SpriteLibrary& lib, const VariableBool* reducedMotion);

}  // namespace zumbly
