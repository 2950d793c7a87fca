/*
 * Builds the popup canvas with small builders: each creates a popup's objects under the shared
 * canvas, sets the widget pointers its class works through, and hands over the text table, text
 * keys and addresses inside GameAssets where it needs them. BuildPopups runs the builders in draw
 * order, files the results by PopupKind in the container, and then switches the popups off. The
 * objects are active while they are built, so that last step is what leaves the scene with no
 * popup open. The assets must outlive the popups, which keep raw pointers into them.
 */
#include "content/popup_content.h"

#include <cmath>
#include <string>

#include "content/ingame_scene.h"
#include "content/ranking_content.h"
#include "content/ui_build.h"
#include "engine/engine.h"
#include "presentation/effects.h"
#include "presentation/screen_fit.h"
#include "presentation/tween.h"
#include "text/text_keys.h"
#include "presentation/letter_box.h"
#include "ui/popup_gameover.h"
#include "ui/popup_last_chance.h"
#include "ui/popup_ranking.h"
#include "ui/popups.h"
#include "ui/popup_settings.h"
#include "ui/popup_shop.h"

namespace zumbly {

using namespace ui_build;
using engine::Vector2;

namespace {

// The popups' panels may come within 30 units of the canvas's edges.
constexpr Vector2 kPanelMargin{60, 60};

// Has one parameter fewer than the ui_build::Panel that the using directive also brings in; the
// qualified call inside picks the four-argument one and fixes the margin.
engine::RectTransform* Panel(engine::Transform* root, Vector2 size, const engine::Sprite* sprite) {
  return ui_build::Panel(root, size, sprite, kPanelMargin);
}

// The ribbon is centred on y and 150 high, so it straddles the panel's top edge: y = 300 on a
// 640-high panel covers 225 to 375, with the edge at 320.
void Title(engine::Transform* panel, float y, const SpriteLibrary& lib, const GoogleSheetTable* table, std::string_view key) {
  Ribbon(panel, y, {600, 150}, lib, table, key);
}

// An empty key makes a plain label, for text that is set at run time; any other key makes a label
// tied to the table. The width of 760 leaves 80 units on each side of a 920-wide panel.
engine::Text* Body(engine::Transform* panel, const char* name, float y, const GoogleSheetTable* table, std::string_view key) {
  engine::Text* t = key.empty() ? Label(name, panel, {0, y}, {760, 230}, 44)
                                : LocalizedLabel(name, panel, {0, y}, {760, 230}, 44, table, key);
  t->bold = false;
  return t;
}

// Lays out the result panel from the top down, then connects it to the shared score, coin reward
// and cloud data by address, so the popup sees their current values and not copies.
PopupGameover* BuildGameover(GameAssets& a, const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupGameover>("PopupGameover", c);
  engine::Transform* root = p->transform();
  engine::RectTransform* panel = Panel(root, {960, 1400}, lib.Get("ui/popup_panel"));
  engine::Transform* t = panel->transform();

  // It rises from under the screen, overshoots a little and settles.
  auto* tween = panel->gameObject()->AddComponent<TweenUI>();
  // The second leg starts at {0, 40}, where the first one ends; change both together or the panel
  // jumps between them.
  tween->positions = {{0.35f, {0, -1900}, {0, 40}}, {0.12f, {0, 40}, {0, 0}}};
  p->tween = tween;

  Title(t, 640, lib, table, keys::kGameoverTitle);
  // Made before the captions and the score, so that they draw over the rays.
  p->lightEffect = Picture("Light", t, {0, 380}, {640, 640}, lib.Get("ui/light_rays"));
  LocalizedLabel("ScoreCaption", t, {0, 515}, {600, 70}, 46, table, keys::kScore);
  p->scoreText = Label("ScoreText", t, {0, 390}, {880, 180}, 150);
  LocalizedLabel("BestCaption", t, {0, 262}, {600, 56}, 38, table, keys::kGameoverBestScore);
  p->bestScoreText = Label("BestText", t, {0, 210}, {600, 70}, 56);

  engine::Image* frame = Picture("ScreenshotPanel", t, {0, -130}, {470, 560}, lib.Get("ui/photo_frame"));
  p->screenshotPanel = frame->rectTransform();
  p->screenshotImage = Picture("Screenshot", frame->transform(), {0, 0}, {425, 515}, nullptr);
  p->screenshotImage->color = {0.93f, 0.89f, 0.86f, 1};  // an empty mat until the first picture

  // The side columns sit between the photo frame and the panel's edge. This button covers x from
  // -435 to -275, the frame begins at -235 and the panel at -480; the 200-wide caption below
  // reaches -455.
  p->rankingButton = RoundButton("RankingButton", t, {-355, -40}, 160, lib.Get("ui/round_gold"), lib.Get("ui/ranking"));
  // Inside the panel's border, on one line.
  OneLine(LocalizedLabel("RankingCaption", t, {-355, -150}, {200, 50}, 32, table, keys::kMenuRanking));

  p->coinRewardButton = RoundButton("GiftButton", t, {355, -40}, 160, lib.Get("ui/round_pink"), lib.Get("ui/gift"));
  // The dot is a child of the gift button and the count a child of the dot, so hiding the dot
  // hides its number too.
  p->redDot = Picture("RedDot", p->coinRewardButton->transform(), {58, 58}, {62, 62}, lib.Get("ui/red_dot"));
  p->coinRewardCountText = Label("Count", p->redDot->transform(), {0, 1}, {60, 60}, 34, kWhite);
  OneLine(LocalizedLabel("GiftCaption", t, {355, -150}, {200, 50}, 32, table, keys::kGameoverFreeCoins));
  p->rewardTimeText = Label("RewardTime", t, {355, -198}, {230, 46}, 34);
  p->rewardTimeText->glyphRun = true;  // it changes every second

  p->shareButton = RoundButton("ShareButton", t, {-300, -555}, 170, lib.Get("ui/round_blue"), lib.Get("ui/share"));
  p->restartButton = WideButton("RestartButton", t, {90, -555}, {500, 170}, lib.Get("ui/button_green"), table,
                                keys::kGameoverRestart);

  p->score = &a.score;
  p->table = table;
  p->shareSubjectID = std::string(keys::kShareSubject);
  p->shareTextID = std::string(keys::kShareText);
  p->shareUrlID = p->shareUrlID_iOS = std::string(keys::kShareUrl);
  p->coinRewardCount = &a.coinRewardCount;
  p->coinRewardTime = &a.coinRewardTime;
  p->cloudData = &a.cloudData;
  return p;
}

// Stands in for the mask an editor would put on the continue button: the light streak shows
// only while it lies wholly on the button, so it never sweeps over the panel beside it.
class ShownInsideParent : public engine::Component {
 public:
  // The opacity while shown. LateUpdate overwrites the image's own alpha with it, so a fade has to
  // be set here and not on the image's colour.
  float alpha = 1;
  void LateUpdate() override {
    auto* rt = GetComponent<engine::RectTransform>();
    auto* img = GetComponent<engine::Image>();
    engine::Transform* up = transform()->parent();
    auto* prt = up ? up->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt || !img || !prt) return;
    const engine::Rect r = rt->rect(), p = prt->rect();
    // Only x is compared, as the streak is lower than the button. On the 560-wide button, which
    // spans -280 to 280 about its centre, a 46-wide streak shows while its centre is between -257
    // and 257; at its starting place, -430, it is hidden.
    const bool inside = r.x >= p.x && r.x + r.width <= p.x + p.width;
    img->color.a = inside ? alpha : 0.0f;
  }
};

PopupLastChance* BuildLastChance(const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupLastChance>("PopupLastChance", c);
  engine::Transform* t = Panel(p->transform(), {920, 900}, lib.Get("ui/popup_small"))->transform();
  Title(t, 420, lib, table, keys::kLastChanceTitle);
  Body(t, "Text", 190, table, keys::kLastChanceText);
  p->continueButton = WideButton("ContinueButton", t, {0, -70}, {560, 170}, lib.Get("ui/button_green"), table,
                                 keys::kLastChanceContinue);
  engine::Transform* cont = p->continueButton->transform();
  engine::Image* streak = Picture("Light", cont, {-430, 0}, {46, 150}, nullptr);
  streak->color = {1, 1, 1, 0.35f};
  // The streak and the icon lie over the button, so neither may take the tap meant for it.
  streak->raycastTarget = false;
  streak->gameObject()->AddComponent<ShownInsideParent>()->alpha = 0.35f;
  p->lightEffect = streak->rectTransform();
  p->continueIcon = Picture("Icon", cont, {-215, 0}, {96, 96}, lib.Get("ui/loading_ring"));
  p->continueIcon->raycastTarget = false;
  p->noThanksButton = WideButton("NoThanksButton", t, {0, -300}, {420, 130}, lib.Get("ui/button_grey"), table,
                                 keys::kLastChanceNoThanks);
  return p;
}

// Two black bars, in from the top and the bottom edges.
LetterBox* BuildLetterBox(engine::Transform* c) {
  engine::RectTransform* root = Stretch("LetterBox", c);
  auto* box = root->gameObject()->AddComponent<LetterBox>();
  for (bool top : {true, false}) {
    // The bar starts with no height. Its anchors span the canvas's full width on one edge, and its
    // pivot lies on that same edge, so added height grows inward only: a top bar given a height of
    // 200 reaches 200 units down from the top.
    engine::RectTransform* bar = Rect(top ? "Top" : "Bottom", root->transform(), {0, 0}, {0, 0}, {0.5f, top ? 1.0f : 0.0f}, false);
    bar->anchorMin = {0, top ? 1.0f : 0.0f};
    bar->anchorMax = {1, top ? 1.0f : 0.0f};
    bar->pivot = {0.5f, top ? 1.0f : 0.0f};
    auto* img = bar->gameObject()->AddComponent<engine::Image>();
    img->color = {0, 0, 0, 1};
    img->raycastTarget = false;  // the player taps the board between the bars
    (top ? box->top : box->bottom) = bar;
  }
  return box;
}

PopupReview* BuildReview(GameAssets& a, const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupReview>("PopupReview", c);
  engine::Transform* t = Panel(p->transform(), {920, 640}, lib.Get("ui/popup_small"))->transform();
  Title(t, 300, lib, table, keys::kReviewTitle);
  Body(t, "Text", 80, table, keys::kReviewText);
  p->laterButton = WideButton("LaterButton", t, {-210, -200}, {360, 140}, lib.Get("ui/button_grey"), table, keys::kReviewLater);
  p->evaluateButton = WideButton("RateButton", t, {210, -200}, {360, 140}, lib.Get("ui/button_green"), table, keys::kReviewRate);
  p->cloudData = &a.cloudData;
  p->storeUrl = kStoreUrl;
  return p;
}

// Has no panel and gets no button here, so closing it is left to code.
PopupLoading* BuildLoading(const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupLoading>("PopupLoading", c);
  p->ring = Picture("Ring", p->transform(), {0, 40}, {220, 220}, lib.Get("ui/loading_ring"));
  LocalizedLabel("Text", p->transform(), {0, -130}, {700, 80}, 48, table, keys::kLoading, kWhite);
  return p;
}

PopupNetworkStatus* BuildNetworkStatus(const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupNetworkStatus>("PopupNetworkStatus", c);
  engine::Transform* t = Panel(p->transform(), {920, 640}, lib.Get("ui/popup_small"))->transform();
  Title(t, 300, lib, table, keys::kNetworkTitle);
  // Both texts fill the same place, so only one may be active at a time; the retry text is the one
  // showing at first.
  p->text1 = Body(t, "Text1", 80, table, keys::kNetworkRetry);
  p->text2 = Body(t, "Text2", 80, table, keys::kNetworkFatal);
  p->text2->gameObject()->SetActive(false);
  p->okButton = WideButton("OkButton", t, {0, -200}, {380, 140}, lib.Get("ui/button_green"), table, keys::kOK);
  return p;
}

// Title and message are built without a key, because one alert serves many messages. The popup
// gets the table and the shop's text keys instead, to fill the two labels when it is needed.
PopupAlert* BuildAlert(const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupAlert>("PopupAlert", c);
  engine::Transform* t = Panel(p->transform(), {920, 640}, lib.Get("ui/popup_small"))->transform();
  engine::Image* ribbon = Picture("Ribbon", t, {0, 300}, {600, 150}, lib.Get("ui/ribbon"));
  p->text1 = Label("Title", ribbon->transform(), {0, 4}, {540, 110}, 56, kWhite);
  p->text2 = Body(t, "Text", 80, table, {});
  p->okButton = WideButton("OkButton", t, {-210, -200}, {360, 140}, lib.Get("ui/button_green"), table, keys::kOK);
  p->noButton = WideButton("NoButton", t, {210, -200}, {360, 140}, lib.Get("ui/button_grey"), table, keys::kNo);
  // Lies exactly on the No button, so the two must not be active together; it starts switched off
  // and the OK and No pair shows.
  p->closeButton = WideButton("CloseButton", t, {210, -200}, {360, 140}, lib.Get("ui/button_grey"), table, keys::kClose);
  p->closeButton->gameObject()->SetActive(false);
  p->table = table;
  p->shopSuccessText = std::string(keys::kShopSuccess);
  p->shopInvalidProductTitle = std::string(keys::kShopInvalidProductTitle);
  p->shopInvalidProductText = std::string(keys::kShopInvalidProductText);
  p->shopNotEnoughCoinText = std::string(keys::kShopNotEnoughCoin);
  p->shopBuyText = std::string(keys::kShopBuyText);
  p->shopBuyYes = std::string(keys::kShopBuyYes);
  p->shopBuyNo = std::string(keys::kShopBuyNo);
  p->shopBuyCoinText = std::string(keys::kShopBuyCoinText);
  p->shopBuyTitle = std::string(keys::kShopBuyTitle);
  p->shopCheckEquip = std::string(keys::kShopCheckEquip);
  return p;
}

// The No handler captures the raw popup pointer; the button is part of that popup's own tree, so
// the two belong together. Yes gets no handler here.
PopupClose* BuildQuit(const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* c) {
  auto* p = PopupRoot<PopupClose>("PopupClose", c);
  engine::Transform* t = Panel(p->transform(), {920, 640}, lib.Get("ui/popup_small"))->transform();
  Title(t, 300, lib, table, keys::kQuitTitle);
  Body(t, "Text", 80, table, keys::kQuitText);
  p->noButton = WideButton("NoButton", t, {-210, -200}, {360, 140}, lib.Get("ui/button_grey"), table, keys::kNo);
  p->yesButton = WideButton("YesButton", t, {210, -200}, {360, 140}, lib.Get("ui/button_orange"), table, keys::kYes);
  // What the editor binds: No closes the confirmation.
  p->noButton->onClick().AddLambda([p] { p->Close(); });
  return p;
}

}  // namespace

Popups BuildPopups(GameAssets& assets, const SpriteLibrary& lib, const GoogleSheetTable* table) {
  Popups out;
  engine::GameObject* root = engine::GameObject::Create("Popups");
  out.canvas = root->AddComponent<engine::Canvas>();
  out.canvas->sortingOrder = 30;
  out.container = root->AddComponent<PopupContainer>();
  engine::Transform* c = root->transform();

  // Later kinds draw over earlier ones: the review over the game over, the loading ring and the
  // alert over everything, the quit confirmation last of all.
  out.letterBox = BuildLetterBox(c);
  out.gameover = BuildGameover(assets, lib, table, c);
  out.lastChance = BuildLastChance(lib, table, c);
  out.ranking = BuildRankingPopup(assets, lib, table, c);  // over the game over, which opens it
  // One call makes three popups, which therefore sit together in the draw order: over the ranking
  // and under the review.
  ShopPopups shop = BuildShopPopups(assets, lib, table, c);
  out.shop = shop.shop;
  out.settings = shop.settings;
  out.debug = shop.debug;
  out.review = BuildReview(assets, lib, table, c);
  out.loading = BuildLoading(lib, table, c);
  out.networkStatus = BuildNetworkStatus(lib, table, c);
  out.alert = BuildAlert(lib, table, c);
  out.quit = BuildQuit(lib, table, c);

  auto& list = out.container->PopupList();
  // The list is indexed by PopupKind and is a reference to the container's own, so these writes
  // fill the container directly. Sizing it to End with nulls first gives every kind a slot, and a
  // kind that is not assigned below stays null.
  list.assign(static_cast<size_t>(PopupKind::End), nullptr);
  list[static_cast<size_t>(PopupKind::PopupGameover)] = out.gameover;
  list[static_cast<size_t>(PopupKind::PopupRanking)] = out.ranking;
  list[static_cast<size_t>(PopupKind::PopupLastChance)] = out.lastChance;
  list[static_cast<size_t>(PopupKind::PopupReview)] = out.review;
  list[static_cast<size_t>(PopupKind::PopupLoading)] = out.loading;
  list[static_cast<size_t>(PopupKind::PopupNetworkStatus)] = out.networkStatus;
  list[static_cast<size_t>(PopupKind::PopupAlert)] = out.alert;
  list[static_cast<size_t>(PopupKind::PopupShop)] = out.shop;
  list[static_cast<size_t>(PopupKind::PopupSettings)] = out.settings;
  list[static_cast<size_t>(PopupKind::PopupDebug)] = out.debug;
  out.container->AssignKinds();
  // A new popup has to be added here as well as to the list above, or it starts open. The quit
  // popup is in this loop though it has no slot in the container, and the letter box is left out
  // because it is not a Popup. The casts give the braced list the single element type it needs.
  for (Popup* p : {static_cast<Popup*>(out.lastChance), static_cast<Popup*>(out.gameover), static_cast<Popup*>(out.ranking), static_cast<Popup*>(out.review), static_cast<Popup*>(out.loading),
                   static_cast<Popup*>(out.networkStatus), static_cast<Popup*>(out.alert), static_cast<Popup*>(out.quit),
                   static_cast<Popup*>(out.shop), static_cast<Popup*>(out.settings), static_cast<Popup*>(out.debug)})
    p->gameObject()->SetActive(false);

  // A root canvas of its own, with order 40 against the popups' 30, so what is put on it draws
  // over them whatever their order among themselves.
  engine::GameObject* over = engine::GameObject::Create("OverPopups");
  auto* overCanvas = over->AddComponent<engine::Canvas>();
  overCanvas->sortingOrder = 40;
  out.overPopups = over->transform();
  return out;
}

}  // namespace zumbly
