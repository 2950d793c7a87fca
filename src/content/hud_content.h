// The heads-up display of the board scene as an editor would lay it out, in the canvas's
// 1080x1920 reference space: best score at the top left, the score in the middle, the next piece
// under its hanger light at the top right; under the box the settings and ranking buttons on the
// left, the ring of evolution in the middle, the skin-shop and shop buttons on the right.
#pragma once

#include <vector>

#include "content/art.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/in_game.h"
#include "tables/google_sheet_table.h"

namespace zumbly {

struct GameAssets;
class SafeAreaColumn;

// What the builder made, for whoever wires or inspects it further.
struct Hud {
  engine::Canvas* canvas = nullptr;
  SafeAreaColumn* safeArea = nullptr;  // every block below lies inside it
  InGame* inGame = nullptr;
  engine::Text* scoreText = nullptr;
  engine::Text* maxScoreText = nullptr;
  engine::Image* next = nullptr;
  engine::Image* face = nullptr;
  engine::Image* hangerLight = nullptr;
  // The parts that must stay on screen and apart at any window shape: the best-score caption and
  // value, the score, the next piece's frame, the four buttons and the ring of evolution.
  std::vector<engine::RectTransform*> blocks;
  // Every text of the HUD a player reads at a glance: best caption and value, score, next caption
  // and the coin counter.
  std::vector<engine::Text*> labels;
};

// Makes the HUD on a new canvas object named "InGame" (in the current scene). `table` labels
// "best" and "next" in the current language; none leaves those labels empty.
Hud BuildHud(GameAssets& assets, const SpriteLibrary& sprites, const GoogleSheetTable* table = nullptr);

}  // namespace zumbly
