// The scenes of the build, registered with the engine: the splash (first) and "InGame".
#pragma once

#include <functional>

#include "content/ingame_scene.h"
#include "engine/render.h"

namespace engine {
class Engine;
}

namespace zumbly {

class SpriteLibrary;

inline constexpr const char* kSplashScene = "Splash";
// The splash's plain backdrop, which the window shows from its first moment.
inline constexpr engine::Color kSplashBackdrop{1, 1, 1, 1};

// The merge effects' pictures from the drawn art: the cloud's four frames and both sparkles.
EffectSprites ArtEffectSprites(const SpriteLibrary& lib);

struct SceneSetup {
  const engine::Sprite* logo = nullptr;  // the studio mark; none leaves the splash blank (headless)
  // Builds the game scene's content. Empty: the long-lived services and the plain board. The
  // desktop passes its own, which adds the art and the HUD.
  std::function<void()> buildInGame;
};

// The splash scene: a camera, the logo, the Splash and the SceneController.
void BuildSplashScene(GameAssets& assets, const engine::Sprite* logo);

// Registers both scenes; load kSplashScene first, and the splash leads into "InGame".
void RegisterScenes(engine::Engine& engine, GameAssets& assets, SceneSetup setup = {});

}  // namespace zumbly
