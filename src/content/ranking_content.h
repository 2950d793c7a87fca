// The ranking popup as an editor would lay it out: a panel with the title, the close button,
// the two tab buttons in both states, and a page per cycle with its refresh countdown, ten rows
// stacked top-down (the first three with medals) and the player's own row pinned below.
#pragma once

#include "content/art.h"
#include "engine/object.h"
#include "tables/google_sheet_table.h"

namespace zumbly {

struct GameAssets;
class PopupRanking;

// Builds it under `canvas`, active: the caller closes it with the other popups.
PopupRanking* BuildRankingPopup(GameAssets& assets, const SpriteLibrary& lib, const GoogleSheetTable* table,
                                engine::Transform* canvas);

}  // namespace zumbly
