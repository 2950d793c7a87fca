// The board scene with the HUD and every popup as the desktop game builds them, headless: the
// game services, the localization, the popup manager holding the popups, and the coins flying
// over the popups to the shop button. For tests of what the popups show and do.
#pragma once

#include <cstdint>
#include <functional>

#include "content/hud_content.h"
#include "content/popup_content.h"
#include "engine/ui.h"
#include "support/ingame_fixture.h"
#include "tables/google_sheet_table.h"

namespace zumbly::testing {

// The game's localization table, read once for the whole test run.
const GoogleSheetTable& Texts();

// The HUD and the popups are built inside the fixture's scene build, so a base made before it
// holds them.
struct PopupsHolder {
  Hud hud;
  Popups popups;
};

struct PopupsFixture : PopupsHolder, InGameFixture {
  // `beforeServices` runs first in the scene build, on the assets (to name a player, say).
  explicit PopupsFixture(uint64_t seed, const std::function<void(GameAssets&)>& beforeServices = {});
};

// A label's text as drawn at its canvas's scale, and the width of its box there, in pixels;
// `drawn` is -1 where the text cannot be drawn.
struct LabelWidths {
  int drawn = -1;
  int box = 0;
};
LabelWidths MeasureLabel(const engine::Text& t);

}  // namespace zumbly::testing
