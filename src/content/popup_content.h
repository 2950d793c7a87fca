// The board scene's popups as an editor would lay them out: one canvas over the HUD holding the
// container (one entry per popup kind; kinds not built yet stay empty) and the quit confirmation,
// and the overlay over the popups where coins and coin texts fly.
#pragma once

#include "content/art.h"
#include "engine/ui.h"
#include "tables/google_sheet_table.h"
#include "ui/popup.h"

namespace zumbly {

struct GameAssets;
class PopupGameover;
class PopupAlert;
class PopupLoading;
class PopupNetworkStatus;
class PopupReview;
class PopupLastChance;
class LetterBox;
class PopupRanking;
class PopupShop;
class PopupSettings;
class PopupDebug;

struct Popups {
  engine::Canvas* canvas = nullptr;
  PopupContainer* container = nullptr;
  PopupGameover* gameover = nullptr;
  PopupRanking* ranking = nullptr;
  PopupReview* review = nullptr;
  PopupLoading* loading = nullptr;
  PopupNetworkStatus* networkStatus = nullptr;
  PopupAlert* alert = nullptr;
  PopupShop* shop = nullptr;
  PopupSettings* settings = nullptr;  // also the desktop's pause screen
  PopupLastChance* lastChance = nullptr;
  LetterBox* letterBox = nullptr;  // the last chance's bars, over the board and under the popups
  PopupDebug* debug = nullptr;
  PopupClose* quit = nullptr;  // not a kind of the container: the desktop opens it itself
  engine::Transform* overPopups = nullptr;  // coins and coin texts fly here, over every popup
};

// Makes the popups (all closed) and the overlay in the current scene. Call inside a build scope;
// the PopupManager finds the container when the scene has loaded, or set it yourself.
Popups BuildPopups(GameAssets& assets, const SpriteLibrary& lib, const GoogleSheetTable* table);

// The shop, the settings and the debug popup, made under `canvas` (all active: the caller closes
// them). Their texts come from `table`; the pack widgets are made when the shop first shows.
struct ShopPopups {
  PopupShop* shop = nullptr;
  PopupSettings* settings = nullptr;
  PopupDebug* debug = nullptr;
};
ShopPopups BuildShopPopups(GameAssets& assets, const SpriteLibrary& lib, const GoogleSheetTable* table,
                           engine::Transform* canvas);

// The store page the review's Evaluate opens.
inline constexpr const char* kStoreUrl = "https://zumbly.example/get";

}  // namespace zumbly
