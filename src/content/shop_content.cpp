// The shop, settings and debug popups as an editor would lay them out, in the canvas's 1080x1920
// reference space.
#include <string>

#include <fmt/format.h>

#include "content/ingame_scene.h"
#include "content/popup_content.h"
#include "content/ui_build.h"
#include "engine/engine.h"
#include "presentation/screen_fit.h"
#include "presentation/tabs.h"
#include "text/localized_string.h"
#include "text/text_keys.h"
#include "ui/coin_shop.h"
#include "ui/popup_gameover.h"
#include "ui/popup_settings.h"
#include "ui/popup_settings_name.h"
#include "data/accessibility.h"
#include "ui/popup_shop.h"

namespace zumbly {

using namespace ui_build;
using engine::Vector2;

namespace {

// These panels may come within 20 units of the canvas's sides and 40 of its top and bottom.
constexpr Vector2 kPanelMargin{40, 80};

// Wraps the shared builder to give these popups one common margin; the children are then placed
// from the panel's centre, with y upwards.
engine::Transform* Panel(engine::Transform* root, Vector2 size, const engine::Sprite* sprite) {
  return ui_build::Panel(root, size, sprite, kPanelMargin)->transform();
}

void Ribbon(engine::Transform* panel, float y, const SpriteLibrary& lib, const GoogleSheetTable* table, std::string_view key) {
  ui_build::Ribbon(panel, y, {620, 155}, lib, table, key);
}

engine::Button* CloseButton(engine::Transform* panel, Vector2 at, const SpriteLibrary& lib) {
  return RoundButton("CloseButton", panel, at, 120, lib.Get("ui/round_pink"), lib.Get("ui/close"));
}

// ------------------------------------------------------------------ shop

constexpr float kCardW = 300, kCardH = 290;

// One pack's card. Its place in the grid follows from how many cards are there already.
// Children: 0 the name plate (its first child the name label), then the rays behind the banner,
// the banner, the glow, and the three states of the button row.
engine::Template ShopWidget(GameAssets& a, const SpriteLibrary& lib, const GoogleSheetTable* table) {
  // The template runs later, once for each card, and keeps references to the assets and the sprite
  // library, so both must outlive the popup that holds it.
  return [&a, &lib, table](engine::Transform* parent) -> engine::GameObject* {
    // Counted before the new card is added, so the first card gets 0. The parent must hold nothing
    // but cards, or the grid would start with a gap.
    const int i = parent ? parent->childCount() : 0;
    // Card 4 is in column 1 of row 1, so it sits at x 0 and y 460 - 305 = 155. Card 11, the last
    // of twelve, sits at 322 and -455. With half a card added on each side the grid reaches 472
    // across and from 605 to -600, inside the content's 500 and 640.
    const Vector2 at{static_cast<float>(i % 3 - 1) * 322.0f, 460.0f - static_cast<float>(i / 3) * 305.0f};
    engine::RectTransform* card = Rect("Pack", parent, at, {kCardW, kCardH}, kCentre, false);
    engine::GameObject* g = card->gameObject();
    auto* plate = g->AddComponent<engine::Image>();
    plate->sprite = lib.Get("ui/card");
    plate->raycastTarget = false;

    engine::RectTransform* header = Rect("Header", card->transform(), {0, -30}, {kCardW - 20, 46});
    // The first pack's key only gives the label a text to start with; the label is handed to the
    // product below as its displayText.
    engine::Text* name =
        OneLine(LocalizedLabel("Name", header->transform(), {0, 0}, {kCardW - 20, 46}, 34, table, keys::kShopSkinPacks[0]));

    engine::Image* rays = Picture("Rays", card->transform(), {0, 58}, {330, 330}, lib.Get("ui/light_rays"));
    rays->gameObject()->AddComponent<ZRotation>()->image = rays;
    // No picture is set here. Keeping the aspect lets a banner of another shape fit in the box
    // without being stretched.
    engine::Image* banner = Picture("Banner", card->transform(), {0, 58}, {272, 153}, nullptr);
    banner->preserveAspect = true;
    // 22 units larger than the card each way, so 11 show beyond every edge.
    engine::Image* glow = Picture("Glow", card->transform(), {0, 0}, {kCardW + 22, kCardH + 22}, lib.Get("ui/glow"));

    // Buy: the price on a green plate with a coin.
    engine::Image* buyPlate = Picture("BuyButton", card->transform(), {0, -96}, {250, 80}, lib.Get("ui/button_green"), true);
    auto* buy = buyPlate->gameObject()->AddComponent<engine::Button>();
    Picture("Coin", buyPlate->transform(), {-78, 3}, {46, 46}, lib.Get("ui/coin"));
    engine::Text* price = Label("Price", buyPlate->transform(), {26, 3}, {150, 60}, 38, kWhite);
    // The buy, equip and equipped plates share one place and size, so only one of them should be
    // showing at a time. All three are handed to SkinBehaviour below.
    engine::Button* equip = WideButton("EquipButton", card->transform(), {0, -96}, {250, 80}, lib.Get("ui/button_blue"), table, keys::kShopEquip);
    engine::Image* inUse = Picture("AlreadyEquip", card->transform(), {0, -96}, {250, 80}, lib.Get("ui/button_orange"));
    LocalizedLabel("Label", inUse->transform(), {0, 3}, {230, 60}, 32, table, keys::kShopEquipped, kWhite);

    auto* skin = g->AddComponent<SkinBehaviour>();
    skin->currentFruitSkin = &a.currentSkin;
    // The card borrows plain pointers while the assets keep ownership, so the entries of hasSkins
    // must not be replaced or removed while a card exists.
    for (auto& h : a.hasSkins) skin->hasSkins.push_back(h.get());
    skin->buyButton = buy;
    skin->equipButton = equip;
    skin->alreadyEquip = inUse->gameObject();
    skin->effect01 = rays->gameObject();
    skin->effect02 = glow->gameObject();
    auto* product = g->AddComponent<CoinProductBehaviour>();
    // The same button that SkinBehaviour has as buyButton: both behaviours work on one object, so
    // a change to it affects both.
    product->purchaseButton = buy;
    product->displayText = name;
    product->banner = banner;
    product->priceText = price;
    product->table = table;
    return g;
  };
}

// Makes the tab and points it at its control, but does not add it to the control's list; BuildShop
// does that together with the page. There are two object names only, so every index other than 0
// would be called Tab1.
Tab* MakeTab(TabControl* control, engine::Transform* parent, int index, Vector2 at, const SpriteLibrary& lib,
             const GoogleSheetTable* table, std::string_view key) {
  engine::Image* plate = Picture(index == 0 ? "Tab0" : "Tab1", parent, at, {440, 104}, lib.Get("ui/tab"), true);
  plate->gameObject()->AddComponent<engine::Button>();
  engine::Text* label = LocalizedLabel("Label", plate->transform(), {0, -2}, {400, 80}, 46, table, key);
  auto* tab = plate->gameObject()->AddComponent<Tab>();
  tab->tabControl = control;
  tab->text = label;
  tab->index = index;
  return tab;
}

PopupShop* BuildShop(GameAssets& a, const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupShop>("PopupShop", c);
  engine::Transform* t = Panel(p->transform(), {1020, 1660}, lib.Get("ui/popup_panel"));
  Ribbon(t, 790, lib, table, keys::kMenuShop);
  p->closeButton = CloseButton(t, {455, 775}, lib);

  // The balance, counting up.
  Picture("CoinIcon", t, {-95, 655}, {76, 76}, lib.Get("ui/coin"));
  p->coinText = Label("CoinText", t, {80, 655}, {260, 84}, 62);
  // Aligned left so that the number grows away from the coin. The box starts at 80 - 130 = -50 and
  // the icon ends at -95 + 38 = -57, so the gap of 7 stays the same however many digits there are.
  p->coinText->alignment = engine::TextAnchor::MiddleLeft;

  auto* control = t->gameObject()->AddComponent<TabControl>();
  control->activeTabColor = {1.0f, 0.80f, 0.36f, 1};
  control->inactiveTabColor = {0.86f, 0.80f, 0.76f, 1};
  control->activeTextColor = ui_build::kInk;
  control->inactiveTextColor = {0.50f, 0.42f, 0.40f, 1};
  engine::Image* line = Picture("TabLine", t, {0, 490}, {960, 10}, nullptr);
  // Takes the active tab's colour from the control, so the selected tab and the line under it
  // match, and changing the colour above changes both.
  line->color = control->activeTabColor;
  control->tabLine = line;
  Tab* skinTab = MakeTab(control, t, 0, {-235, 545}, lib, table, keys::kShopSkinTab);
  Tab* coinTab = MakeTab(control, t, 1, {235, 545}, lib, table, keys::kShopCoinTab);

  // Links a tab and its page both ways and adds them to the two lists in step. Call it in index
  // order, so that a tab's place in the list equals its index.
  auto page = [&](const char* name, int index, Tab* tab) {
    // The page reaches from 480 down to -800: just below the tab line, whose lower edge is at 485,
    // and above the panel's bottom at -830.
    engine::RectTransform* rt = Rect(name, t, {0, -160}, {1000, 1280});
    auto* tp = rt->gameObject()->AddComponent<TabPage>();
    tp->tabControl = control;
    tp->index = index;
    tp->SetTab(tab);
    tab->tabPage = tp;
    control->tabs.push_back(tab);
    control->tabPages.push_back(tp);
    return rt->transform();
  };
  engine::Transform* skinPage = page("SkinPage", 0, skinTab);
  engine::Transform* coinPage = page("CoinPage", 1, coinTab);
  p->tabControl = control;

  // The packs go in a grid of three by four; the list is built when the shop first shows.
  p->m_ShopContent = Rect("Content", skinPage, {0, 0}, {1000, 1280})->transform();
  // Only the recipe for a card is stored here, so the content holds no cards yet and the count in
  // ShopWidget starts from 0.
  p->m_ShopWidget = ShopWidget(a, lib, table);

  // The gift: a big present under turning light, its count, and the wait for the next ones.
  engine::Image* rays = Picture("Rays", coinPage, {0, 260}, {720, 720}, lib.Get("ui/light_rays"));
  rays->gameObject()->AddComponent<ZRotation>()->image = rays;
  p->coinRewardButton = RoundButton("GiftButton", coinPage, {0, 260}, 320, lib.Get("ui/round_pink"), lib.Get("ui/gift"));
  // The dot hangs from the button and the count from the dot, so moving the button takes both
  // along.
  engine::Image* dot = Picture("RedDot", p->coinRewardButton->transform(), {112, 112}, {92, 92}, lib.Get("ui/red_dot"));
  p->redDot = dot->gameObject();
  p->coinRewardCountText = Label("Count", dot->transform(), {0, 2}, {90, 90}, 50, kWhite);
  engine::Image* free = Picture("FreeMark", coinPage, {0, 60}, {300, 96}, lib.Get("ui/button_orange"));
  LocalizedLabel("Label", free->transform(), {0, 3}, {270, 76}, 44, table, keys::kShopFree, kWhite);
  p->freeMark = free->gameObject();
  LocalizedLabel("Caption", coinPage, {0, -60}, {900, 80}, 52, table, keys::kGameoverFreeCoins);
  Picture("CoinIcon", coinPage, {-90, -160}, {80, 80}, lib.Get("ui/coin"));
  engine::Text* amount = Label("Amount", coinPage, {40, -160}, {220, 90}, 66);
  // Printed from the constant of the game-over popup, so the shop's caption follows that amount
  // when it changes.
  amount->SetText(fmt::format("+{}", PopupGameover::kGiftCoins));
  LocalizedLabel("WatchAd", coinPage, {0, -270}, {900, 120}, 40, table, keys::kGameoverWatchAd)->bold = false;
  p->rewardTimeText = Label("RewardTime", coinPage, {0, -380}, {400, 80}, 56);
  LocalizedLabel("Refill", p->rewardTimeText->transform(), {0, -80}, {900, 70}, 36, table, keys::kGameoverRefill)->bold = false;

  // The popup gets the addresses of the shared values, not copies, so it sees what the rest of the
  // game does to them. The assets must outlive it.
  p->coin = &a.coin;
  p->coinPrev = &a.coinPrev;
  p->coinRewardCount = &a.coinRewardCount;
  p->coinRewardTime = &a.coinRewardTime;
  return p;
}

// ------------------------------------------------------------------ settings

struct Row {
  engine::RectTransform* icon;
  engine::Text* label;
};

// Builds the left part of a row and returns both pieces, so that the caller can resize them or
// register them with the popup. The icon ends at -328 and the label runs from -290 to 210, which
// leaves 15 units before a switch that begins at 225.
Row SettingRow(engine::Transform* t, const char* name, float y, const SpriteLibrary& lib, const char* icon,
               const GoogleSheetTable* table, std::string_view key) {
  Row r;
  r.icon = Picture((std::string(name) + "Icon").c_str(), t, {-370, y}, {84, 84}, lib.Get(icon))->rectTransform();
  r.label = LocalizedLabel((std::string(name) + "Label").c_str(), t, {-40, y}, {500, 84}, 44, table, key);
  r.label->alignment = engine::TextAnchor::MiddleLeft;
  r.label->gameObject()->AddComponent<FitTextWidth>()->label = r.label;
  return r;
}

engine::Button* SwitchButton(engine::Transform* t, const char* name, Vector2 at, const engine::Sprite* sprite) {
  return Picture(name, t, at, {190, 95}, sprite, true)->gameObject()->AddComponent<engine::Button>();
}

// A row whose control is a field on the right: the label gets the row's left part.
engine::Image* FieldRow(engine::Transform* t, Row& r, const char* name, float y, const SpriteLibrary& lib, float width) {
  // Narrowing the label also moves its centre, to keep its left edge at -290: it now ends at -130
  // + 160 = 30. The field's right edge is fixed at 420, so one 380 wide begins at 40. A field
  // wider than 390 would run into the label.
  r.label->rectTransform()->sizeDelta.x = 320;
  r.label->rectTransform()->anchoredPosition.x = -130;
  return Picture(name, t, {420 - width / 2, y}, {width, 92}, lib.Get("ui/dropdown"), true);
}

PopupSettings* BuildSettings(GameAssets& a, const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupSettings>("PopupSettings", c);
  engine::Transform* t = Panel(p->transform(), {960, 1560}, lib.Get("ui/popup_panel"));
  Ribbon(t, 720, lib, table, keys::kMenuSettings);
  p->closeButton = CloseButton(t, {425, 705}, lib);

  // Accepts any component and stores the RectTransform of its object, so that images, texts and
  // buttons can all be passed in the same way.
  auto mirror = [p](engine::Component* c) { p->mirrored.push_back(c->gameObject()->GetComponent<engine::RectTransform>()); };
  // Seven rows: the name, the three switches, colour vision, reduced motion, the language.
  constexpr float kTop = 572, kStep = 114;
  // Row 0 is at 572 and row 6 at 572 - 684 = -112. The last field then ends at -158, clear of the
  // first wide button, whose top is at -203. An eighth row would land on that button.
  auto rowY = [](int i) { return kTop - static_cast<float>(i) * kStep; };

  // The name: a plate showing it, edited in place; OK beside it while typing.
  Row name = SettingRow(t, "Name", rowY(0), lib, "ui/name", table, keys::kSettingsName);
  engine::Image* plate = FieldRow(t, name, "NameField", rowY(0), lib, 380);
  // Replaces the dropdown picture FieldRow gave it, since this field is typed into and opens no
  // list.
  plate->sprite = lib.Get("ui/list_entry");
  p->nameField = plate->gameObject()->AddComponent<engine::InputField>();
  // The text's box ends at -36 + 145 = 109, exactly where the OK button begins (148 - 39), so a
  // long name does not run under the button.
  p->nameField->textComponent = Label("Text", plate->transform(), {-36, 0}, {290, 80}, 40);
  p->nameField->textComponent->bold = false;
  p->nameField->textComponent->gameObject()->AddComponent<FitTextWidth>()->label = p->nameField->textComponent;
  p->nameField->characterLimit = kMaxPlayerNameChars;
  // OK sits at the plate's end, in the field, so a tap on it does not end the edit first.
  p->nameOkButton = RoundButton("NameOkButton", plate->transform(), {148, 0}, 78, lib.Get("ui/round_blue"), lib.Get("ui/check"));
  mirror(name.icon), mirror(name.label), mirror(plate), mirror(p->nameField->textComponent), mirror(p->nameOkButton);
  p->alignedStart.push_back(name.label);

  const char* names[4] = {"Music", "Sound", "Vibration", "ReducedMotion"};
  const char* icons[4] = {"ui/music", "ui/sound", "ui/vibration", "ui/motion"};
  const std::string_view labels[4] = {keys::kSettingsMusic, keys::kSettingsSound, keys::kSettingsVibration,
                                      keys::kSettingsReducedMotion};
  // Row 4 is left out because the colour-vision field takes it. The arrays here run in parallel:
  // one index picks the name, icon, label, row and both buttons of a setting, so an entry must be
  // added to all of them and to the loop's count.
  const int rows[4] = {1, 2, 3, 5};
  // Addresses of the popup's own members, so the loop can store each new button straight into its
  // field.
  engine::Button** on[4] = {&p->bgmButton, &p->soundButton, &p->vibrationButton, &p->reducedMotionButton};
  engine::Button** off[4] = {&p->bgmButtonInactive, &p->soundButtonInactive, &p->vibrationButtonInactive,
                             &p->reducedMotionButtonInactive};
  for (int i = 0; i < 4; ++i) {
    const float y = rowY(rows[i]);
    Row r = SettingRow(t, names[i], y, lib, icons[i], table, labels[i]);
    *on[i] = SwitchButton(t, (std::string(names[i]) + "On").c_str(), {320, y}, lib.Get("ui/switch_on"));
    *off[i] = SwitchButton(t, (std::string(names[i]) + "Off").c_str(), {320, y}, lib.Get("ui/switch_off"));
    // The on and off pictures lie on the same spot, so both are registered; otherwise a mirrored
    // row would have its two states in different places.
    mirror(r.icon), mirror(r.label), mirror(*on[i]), mirror(*off[i]);
    p->alignedStart.push_back(r.label);
  }

  // Colour vision: a field showing the choice, opening the three under it.
  Row vision = SettingRow(t, "ColorVision", rowY(4), lib, "ui/eye", table, keys::kSettingsColorVision);
  engine::Image* visionField = FieldRow(t, vision, "ColorVisionField", rowY(4), lib, 380);
  p->colorVisionButton = visionField->gameObject()->AddComponent<engine::Button>();
  // Starts with the text of the first choice.
  p->colorVisionCaption =
      LocalizedLabel("Caption", visionField->transform(), {-24, 0}, {300, 76}, 36, table, keys::kSettingsColorVisions[0]);
  p->colorVisionCaption->bold = false;
  p->colorVisionCaption->gameObject()->AddComponent<FitTextWidth>()->label = p->colorVisionCaption;
  mirror(vision.icon), mirror(vision.label), mirror(visionField);
  p->alignedStart.push_back(vision.label);

  // The language: a field showing the current one, opening the list of all eighteen.
  Row lang = SettingRow(t, "Language", rowY(6), lib, "ui/language", table, keys::kSettingsLanguage);
  engine::Image* field = FieldRow(t, lang, "Dropdown", rowY(6), lib, 380);
  p->dropdownButton = field->gameObject()->AddComponent<engine::Button>();
  // The button and the dropdown sit on one object, so the whole field is the area to tap.
  p->dropdown = field->gameObject()->AddComponent<engine::Dropdown>();
  p->dropdown->captionText = Label("Caption", field->transform(), {-24, 0}, {300, 76}, 40);
  p->dropdown->captionText->bold = false;
  p->dropdown->captionText->gameObject()->AddComponent<FitTextWidth>()->label = p->dropdown->captionText;
  mirror(lang.icon), mirror(lang.label), mirror(field);
  p->alignedStart.push_back(lang.label);

  // The three wide buttons are 133 apart and 118 high, which leaves gaps of 15. The round share
  // button below them reaches down to -737, inside the panel's lower edge at -780.
  p->playButton = WideButton("PlayButton", t, {0, -262}, {640, 118}, lib.Get("ui/button_green"), table, keys::kSettingsResume);
  p->retryButton = WideButton("RetryButton", t, {0, -395}, {640, 118}, lib.Get("ui/button_orange"), table, keys::kSettingsRetry);
  p->saveAndQuitButton =
      WideButton("SaveAndQuitButton", t, {0, -528}, {640, 118}, lib.Get("ui/button_blue"), table, keys::kSettingsSaveAndQuit);
  p->shareButton = RoundButton("ShareButton", t, {0, -672}, 130, lib.Get("ui/round_blue"), lib.Get("ui/share"));

  // Why a name was refused: a note over the row under the name, until the player types again.
  engine::Image* note = Picture("NameMessage", t, {0, rowY(0) - 74}, {880, 64}, lib.Get("ui/list_entry"));
  // The note covers 530 to 466, so it laps over the top of the music row. It is made after the
  // rows because later siblings are drawn above earlier ones; the two lists below depend on the
  // same order.
  note->color = {1.0f, 0.92f, 0.90f, 1};
  p->nameMessageText = LocalizedLabel("Text", note->transform(), {0, 0}, {840, 56}, 32, table, keys::kSettingsNameEmpty,
                                      {0.70f, 0.10f, 0.10f, 1});
  p->nameMessageText->gameObject()->AddComponent<FitTextWidth>()->label = p->nameMessageText;
  p->nameMessage = note->gameObject();
  // Hidden from the start, with its text already in place for the first refused name.
  note->gameObject()->SetActive(false);

  // The colour-vision choices lie over the rows under their field.
  engine::Image* visionList = Picture("ColorVisionList", t, {230, rowY(4) - 172}, {440, 330}, lib.Get("ui/popup_small"), true);
  // The entries sit at 100, 0 and -100, each 90 high, so three of them fill the list from 145 to
  // -145 within its 165 each way. A fourth would fall outside it.
  for (int i = 0; i < kColorVisionCount; ++i) {
    engine::Image* entry = Picture(fmt::format("Option{}", i).c_str(), visionList->transform(),
                                   {0, 100.0f - static_cast<float>(i) * 100.0f}, {404, 90}, lib.Get("ui/list_entry"), true);
    p->colorVisionOptions.push_back(entry->gameObject()->AddComponent<engine::Button>());
    LocalizedLabel("Label", entry->transform(), {0, 0}, {380, 76}, 36, table, keys::kSettingsColorVisions[static_cast<size_t>(i)])
        ->bold = false;
  }
  p->colorVisionList = visionList->gameObject();
  // Only the list is registered: its entries are centred inside it and move along with it.
  mirror(visionList);
  visionList->gameObject()->SetActive(false);

  // The open list lies over the whole panel; a tap outside an entry closes nothing by itself.
  engine::Image* list = Picture("DropdownList", t, {0, 40}, {900, 1060}, lib.Get("ui/popup_small"), true);
  // Entries go left to right and then down, two to a row: entry 0 is at -212, 440 and entry 17 at
  // 212, 440 - 8 * 105 = -400. The ninth row ends at -447, inside the list's lower edge at -530.
  for (int i = 0; i < kLanguageCount; ++i) {
    const Vector2 at{(i % 2 == 0 ? -212.0f : 212.0f), 440.0f - static_cast<float>(i / 2) * 105.0f};
    engine::Image* entry = Picture(fmt::format("Option{}", i).c_str(), list->transform(), at, {404, 94}, lib.Get("ui/list_entry"), true);
    p->dropdownOptions.push_back(entry->gameObject()->AddComponent<engine::Button>());
    // A plain label with no text key, unlike the colour-vision entries, so its text has to be set
    // elsewhere. Buttons and labels are added in step, and one index serves both lists.
    engine::Text* label = Label("Label", entry->transform(), {0, 0}, {380, 80}, 40);
    label->bold = false;
    p->dropdownOptionLabels.push_back(label);
  }
  p->dropdownList = list->gameObject();
  list->gameObject()->SetActive(false);

  // These too are addresses of the shared settings, so the popup and the rest of the game work on
  // the same values.
  p->bgm = &a.bgm;
  p->sound = &a.sound;
  p->vibration = &a.vibration;
  p->language = &a.language;
  // A player named on the command line is another local player: the machine's stored choice is
  // neither theirs to show nor theirs to change (the machine's own player takes it at sign-in).
  p->playerName = a.services.player.empty() ? &a.playerName : nullptr;
  p->colorVision = &a.colorVision;
  p->reducedMotion = &a.reducedMotion;
  p->table = table;
  // Text keys are stored here, not the finished texts, so the wording can be looked up in the
  // current language when it is needed. Both link fields get the same key.
  p->shareSubjectID = std::string(keys::kShareSubject);
  p->shareUrlID = p->shareUrlID_iOS = std::string(keys::kShareUrl);
  return p;
}

// ------------------------------------------------------------------ debug

PopupDebug* BuildDebug(GameAssets& a, const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupDebug>("PopupDebug", c);
  engine::Transform* t = Panel(p->transform(), {920, 1100}, lib.Get("ui/popup_panel"));
  Ribbon(t, 490, lib, table, keys::kDebugTitle);
  p->closeButton = CloseButton(t, {405, 480}, lib);
  p->addCoinButton = WideButton("AddCoinButton", t, {0, 300}, {640, 130}, lib.Get("ui/button_green"), table, keys::kDebugAddCoins);
  p->resetRecordButton = WideButton("ResetRecordButton", t, {0, 150}, {640, 130}, lib.Get("ui/button_orange"), table, keys::kDebugResetRecord);
  p->showRecordButton = WideButton("ShowRecordButton", t, {0, 0}, {640, 130}, lib.Get("ui/button_blue"), table, keys::kDebugShowRecord);
  // Starts empty, with a box 400 high to leave room for several lines.
  p->recordText = Label("Record", t, {0, -300}, {800, 400}, 36);
  p->recordText->bold = false;
  p->coin = &a.coin;
  p->cloudData = &a.cloudData;
  return p;
}

}  // namespace

// All three go under the same canvas, and the shop is built last, so it would be drawn above the
// other two if they were open together. The result holds plain pointers to components that live on
// the canvas's objects, so they must not be used after the canvas is gone.
ShopPopups BuildShopPopups(GameAssets& assets, const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* canvas) {
  ShopPopups out;
  out.settings = BuildSettings(assets, lib, table, canvas);
  out.debug = BuildDebug(assets, lib, table, canvas);
  out.shop = BuildShop(assets, lib, table, canvas);
  return out;
}

}  // namespace zumbly
