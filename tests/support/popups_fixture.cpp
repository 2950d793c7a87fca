/*
 * Builds a headless scene with services, HUD and popups, and measures how wide a label draws
 * against its box. The wiring runs in a callback handed to the base fixture: services come first,
 * then the HUD and popups, and then the controller and coin pool are pointed at them. The popup
 * manager gets its container last, once the base is built.
 */
#include "support/popups_fixture.h"

#include <cmath>

#include "content/art.h"
#include "engine/engine.h"
#include "engine/font.h"
#include "game/object_pool.h"
#include "text/localization.h"
#include "text/localization_table.h"
#include "ui/popup.h"

namespace zumbly::testing {

const GoogleSheetTable& Texts() {
  static GoogleSheetTable* table = [] {
    auto* t = new GoogleSheetTable;
    LoadLocalizationTable(*t);
    return t;
  }();
  return *table;
}

PopupsFixture::PopupsFixture(uint64_t seed, const std::function<void(GameAssets&)>& beforeServices)
    : InGameFixture(seed, [this, beforeServices] {
        if (beforeServices) beforeServices(assets);
        BuildServices(assets);
        // currentLanguage points into the fixture's own assets, so those must outlive its use.
        if (!Localization::Instance())
          engine::GameObject::Create("Localization")->AddComponent<Localization>()->currentLanguage = &assets.language;
        hud = BuildHud(assets, SpriteLibrary::Shared(), &Texts());
        popups = BuildPopups(assets, SpriteLibrary::Shared(), &Texts());
        scene.controller->inGame = hud.inGame;
        scene.controller->spawnTargetOverPopup = popups.overPopups;
        auto& pool = scene.pool->objects;
        pool[static_cast<size_t>(ObjectPoolKind::Coin)].Parent = popups.overPopups->gameObject();
        pool[static_cast<size_t>(ObjectPoolKind::CoinText)].Parent = hud.canvas->gameObject();
      }) {
  PopupManager::Instance()->SetContainer(popups.container);
}

// At scale 1.5, font size 30 is rasterized at 45, and a box 200.5 wide gives floor(300.75) = 300
// pixels.
LabelWidths MeasureLabel(const engine::Text& t) {
  LabelWidths w;
  const float scale = t.rectTransform()->canvas()->scaleFactor();
  engine::TextRasterStyle style;
  style.pointSize = static_cast<int>(std::lround(static_cast<float>(t.fontSize) * scale));
  style.bold = t.bold;
  if (auto raster = engine::RasterizeText(t.text, engine::UiFontChain(), engine::Color::White(), style)) w.drawn = raster->width;
  w.box = static_cast<int>(std::floor(t.rectTransform()->sizeDelta.x * scale));
  return w;
}

}  // namespace zumbly::testing
