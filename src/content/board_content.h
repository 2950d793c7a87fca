// What the board scene is made of, as an editor would hold it: the shared variable assets, the
// catalogue, the piece and effect templates, the box. The desktop scene, the headless game,
// the tests and the benchmarks all build their boards from here.
#pragma once

#include <memory>
#include <vector>

#include "data/game_event.h"
#include "data/variable.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "game/fruit_settings.h"
#include "game/object_pool.h"

namespace zumbly {

class Deadline;
class WarningLine;

// The pictures of the merge effects. Left empty (headless), the effects keep their timing and
// draw nothing.
struct EffectSprites {
  std::vector<const engine::Sprite*> cloud;  // the puff's frames, in order
  const engine::Sprite* particle = nullptr;  // sparkle of the first burst
  const engine::Sprite* particle2 = nullptr; // dot of the second burst
  const engine::Sprite* coin = nullptr;      // a flying coin
};

// The shared data assets of one run. They outlive every scene (create them before the engine).
struct BoardAssets {
  // The pieces keep pointers into the source's sprites, so the source lives as long as they do.
  PieceSpriteSource spriteSource;
  Catalogue catalogue;
  FruitSettings fruitSettings;
  VariableInt score;
  VariableInt coin;
  VariableInt coinPrev;
  VariableInt currentSkin;
  VariableBool vibration{true};
  // The player's wish for a calmer screen: no camera shake, no screen flash; the fireworks,
  // fanfares and characters play their calm versions. Every moving effect reads this one variable.
  VariableBool reducedMotion{false};
  // A ColorVision value: the palette the pieces are painted in.
  VariableInt colorVision;
  std::vector<std::unique_ptr<VariableBool>> hasSkins;
  GameEventVector2 screenSizeChanged;
  EffectSprites effectSprites;

  // Loads the catalogue file (the built-in values, with an error line, when it is unreadable)
  // and wires the settings to the variables.
  explicit BoardAssets(const PieceSpriteSource& sprites = MetadataSprites(),
                       const std::string& cataloguePath = AssetPath("catalogue.json"));
  BoardAssets(const BoardAssets&) = delete;
  BoardAssets& operator=(const BoardAssets&) = delete;

  // Every variable back to its initial value, as loading the assets does.
  void ResetVariables();
};

// The box the pieces fall into, in world units. The floor's top is at floorY; walls rise from it.
struct BoxLayout {
  float innerWidth = 7.0f;
  float floorY = -6.0f;
  float wallHeight = 11.0f;
  float thickness = 1.0f;
  float left() const { return -innerWidth * 0.5f; }
  float right() const { return innerWidth * 0.5f; }
};

struct Box {
  engine::GameObject* root = nullptr;
  engine::GameObject* floor = nullptr;
  engine::GameObject* leftWall = nullptr;
  engine::GameObject* rightWall = nullptr;
};

// Sets the layer names and their collisions (pieces on layer 10, "Fruit").
void SetUpLayers();
Box BuildBox(const BoxLayout& layout, engine::Transform* parent = nullptr);

// The deadline's two trigger areas, placed against the box. The deadline marker sits at the
// deadline height; both areas reach over the walls into the drop zone. Pass the parent that the
// pieces live under (or none for both), since the deadline compares local heights.
struct DeadlineLayout {
  float lineBelowTop = 2.0f;   // the deadline height, under the top of the walls
  float areaAboveTop = 3.0f;   // how far both areas reach over the walls
  float areaBelowLine = 0.25f; // the deadline area starts a little under the line
  float warningDepth = 1.5f;   // the warning area starts this far under the line
};

struct DeadlineAreas {
  engine::GameObject* deadline = nullptr;          // carries the Deadline and its trigger
  Deadline* deadlineComponent = nullptr;
  engine::GameObject* deadlinePosition = nullptr;  // the marker, with the dashed line sprite
  engine::GameObject* warning = nullptr;           // carries the WarningLine and its trigger
  WarningLine* warningLine = nullptr;
};

DeadlineAreas BuildDeadlineAreas(const BoxLayout& box, const DeadlineLayout& layout = {}, engine::Transform* parent = nullptr,
                                 const engine::Sprite* lineSprite = nullptr, const engine::Sprite* warningSprite = nullptr);

// A piece template: root on the piece layer with a rigid body, a circle (radius 1 in local
// units) and a box collider, the Fruit component; children Body, Face and Glasses with sprites.
engine::Template PieceTemplate(FruitKind kind, BoardAssets& assets);
// A pooled effect that frees itself after `duration` seconds.
engine::Template EffectTemplate(float duration);
// The merge puff: plays the cloud frames once over `duration`, then goes back to the pool.
engine::Template CloudTemplate(const EffectSprites& sprites, float duration);
// A merge burst: a few sprites fly out and fade; the object goes back to the pool after `duration`.
engine::Template BurstTemplate(const engine::Sprite* sprite, engine::Color color, float speed, float duration);
// A flying coin and the "+N" beside it: interface objects, drawn once they sit under a canvas
// (the pool element's parent).
engine::Template CoinTemplate(const engine::Sprite* sprite);
engine::Template CoinTextTemplate();
// The pool's element list: pieces One..Eleven, then the effects and the coins.
std::vector<ObjectPoolElement> BoardPoolElements(BoardAssets& assets, engine::GameObject* piecesParent = nullptr);

}  // namespace zumbly
