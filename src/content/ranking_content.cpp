/*
 * Builds the ranking popup: two pages of the same make, daily and all-time, behind a row of tab
 * buttons. Each page gets its leaderboard snapshots, a countdown label and four row templates,
 * from which rows are made later under its content object. RowStack then places the rows that are
 * active, and VariableLabel keeps the countdown in step with its variable. Pages and labels hold
 * pointers into GameAssets, so the assets must outlive the popup.
 */
#include "content/ranking_content.h"

#include "content/ingame_scene.h"
#include "content/ui_build.h"
#include "engine/ui.h"
#include "presentation/screen_fit.h"
#include "text/localized_string.h"
#include "text/text_keys.h"
#include "ui/popup_ranking.h"

namespace zumbly {

using namespace ui_build;
using engine::Vector2;

namespace {

// From one row's centre to the next; with rows 76 high it leaves a gap of 8.
constexpr float kRowStep = 84;
constexpr Vector2 kRowSize{860, 76};

// What a layout group does in an editor: the active children of `content`, top first, one
// under the other.
class RowStack : public engine::Component {
 public:
  float step = kRowStep;
  // Runs every frame, so the stack closes up when a row is switched on or off. Inactive children
  // take no place: with the second of three switched off, the first lies at 0 and the third at
  // -84.
  void LateUpdate() override {
    float y = 0;
    for (engine::Transform* child : transform()->children()) {
      auto* rt = child->gameObject()->GetComponent<engine::RectTransform>();
      if (!rt || !child->gameObject()->activeSelf()) continue;
      rt->anchoredPosition = {0, y};
      y -= step;
    }
  }
};

// A label that shows a text variable (the facade's countdowns).
class VariableLabel : public engine::Component {
 public:
  VariableString* variable = nullptr;
  engine::Text* label = nullptr;
  // Shows the current value before subscribing, since changes made while the label was disabled
  // were not heard. With either pointer unset it does nothing, and the next enable tries again.
  void OnEnable() override {
    if (!variable || !label) return;
    label->SetText(variable->Value());
    sub_ = variable->OnValueChanged().SubscribeLambda([this](const std::string& v) {
      if (label->text != v) label->SetText(v);
    });
  }
  void OnDisable() override { sub_.Reset(); }

 private:
  engine::Subscription sub_;
};

// A row: its plate, then the rank number or a medal on the left, the name, the score.
RankScrollViewItem* Row(engine::Transform* parent, const SpriteLibrary& lib, Vector2 size, const engine::Sprite* plate,
                        int medal) {
  engine::Image* p = Picture("Row", parent, {0, 0}, size, plate);
  engine::Transform* t = p->transform();
  auto* item = p->gameObject()->AddComponent<RankScrollViewItem>();
  // Columns are measured from the row's edges, so wider rows keep their margins. At 860 wide, left
  // is -430: the name covers -290 to 150 and the score 170 to 410.
  const float left = -size.x / 2;
  item->rank = Label("Rank", t, {left + 70, 0}, {110, size.y - 8}, 42);
  item->goldMedal = Picture("Gold", t, {left + 70, 2}, {68, 68}, lib.Get("ui/medal_gold"));
  item->silverMedal = Picture("Silver", t, {left + 70, 2}, {68, 68}, lib.Get("ui/medal_silver"));
  item->bronzeMedal = Picture("Bronze", t, {left + 70, 2}, {68, 68}, lib.Get("ui/medal_bronze"));
  item->nickname = Label("Nickname", t, {left + 140 + 220, 0}, {440, size.y - 8}, 38);
  item->nickname->alignment = engine::TextAnchor::MiddleLeft;
  item->nickname->bold = false;
  item->score = Label("Score", t, {size.x / 2 - 140, 0}, {240, size.y - 8}, 42);
  item->score->alignment = engine::TextAnchor::MiddleRight;
  // The medals share the rank number's place, so at most one is on; medal 0 shows none.
  item->goldMedal->gameObject()->SetActive(medal == 1);
  item->silverMedal->gameObject()->SetActive(medal == 2);
  item->bronzeMedal->gameObject()->SetActive(medal == 3);
  return item;
}

// The returned function makes a row at each call, long after this one has returned. It captures
// the library by pointer, so the library must outlive every page that holds a template.
engine::Template RowTemplate(const SpriteLibrary& lib, int medal) {
  const SpriteLibrary* l = &lib;
  return [l, medal](engine::Transform* parent) {
    RankScrollViewItem* item = Row(parent, *l, kRowSize, l->Get("ui/rank_row"), medal);
    item->gameObject()->SetActive(false);  // the page activates it when it takes it
    return item->gameObject();
  };
}

RankScrollView* Page(const char* name, engine::Transform* panel, GameAssets& a, const SpriteLibrary& lib,
                     const GoogleSheetTable* table, LeaderboardUpdateCycle cycle, VariableString* countdown) {
  engine::RectTransform* root = Rect(name, panel, {0, 0}, {960, 1440});
  auto* page = root->gameObject()->AddComponent<RankScrollView>();
  engine::Transform* t = root->transform();

  engine::Text* caption = LocalizedLabel("RefreshCaption", t, {-120, 420}, {420, 56}, 34, table, keys::kRankingRefresh);
  caption->alignment = engine::TextAnchor::MiddleRight;
  caption->bold = false;
  engine::Text* time = Label("RefreshTime", t, {200, 420}, {180, 56}, 36);
  time->alignment = engine::TextAnchor::MiddleLeft;
  auto* binder = time->gameObject()->AddComponent<VariableLabel>();
  binder->variable = countdown;
  binder->label = time;

  // The first row's centre is at this object's origin, so its top edge is at 378, just under the
  // refresh caption, which ends at 392.
  engine::RectTransform* content = Rect("Content", t, {0, 340}, {kRowSize.x, kRowSize.y});
  content->gameObject()->AddComponent<RowStack>();
  page->content = content->transform();
  page->rankItemGold = RowTemplate(lib, 1);
  page->rankItemSilver = RowTemplate(lib, 2);
  page->rankItemBronze = RowTemplate(lib, 3);
  page->rankItemNormal = RowTemplate(lib, 0);
  // The player's own row is made directly and not from a template, so it starts active. Its parent
  // is the page and not the content, which keeps RowStack from moving it.
  page->myRankItem = Row(t, lib, {900, 96}, lib.Get("ui/rank_row_mine"), 0);
  page->myRankItem->GetComponent<engine::RectTransform>()->anchoredPosition = {0, -545};
  page->cycle = cycle;
  bool daily = cycle == LeaderboardUpdateCycle::Daily;
  page->leaderboardInfo = daily ? &a.dailyLeaderboard : &a.allTimeLeaderboard;
  page->myLeaderboardInfo = daily ? &a.myDailyLeaderboard : &a.myAllTimeLeaderboard;
  return page;
}

}  // namespace

PopupRanking* BuildRankingPopup(GameAssets& a, const SpriteLibrary& lib, const GoogleSheetTable* table, engine::Transform* canvas) {
  auto* p = PopupRoot<PopupRanking>("PopupRanking", canvas);
  engine::Transform* panel = Panel(p->transform(), {960, 1440}, lib.Get("ui/popup_panel"), {60, 120})->transform();
  Ribbon(panel, 660, {600, 150}, lib, table, keys::kMenuRanking);
  p->closeButton = RoundButton("CloseButton", panel, {410, 640}, 120, lib.Get("ui/round_pink"), lib.Get("ui/close"));

  // Each tab is a pair of buttons on the same spot, orange and grey, so only one of a pair should
  // be active at a time.
  p->dailyButton = WideButton("DailyButton", panel, {-210, 520}, {380, 120}, lib.Get("ui/button_orange"), table, keys::kRankingDaily);
  p->dailyButtonInactive =
      WideButton("DailyButtonInactive", panel, {-210, 520}, {380, 120}, lib.Get("ui/button_grey"), table, keys::kRankingDaily);
  p->allTimeButton =
      WideButton("AllTimeButton", panel, {210, 520}, {380, 120}, lib.Get("ui/button_orange"), table, keys::kRankingAllTime);
  p->allTimeButtonInactive =
      WideButton("AllTimeButtonInactive", panel, {210, 520}, {380, 120}, lib.Get("ui/button_grey"), table, keys::kRankingAllTime);

  // The daily page must stay first: the new-day label below is attached to page 0.
  p->tabPages = {Page("DailyPage", panel, a, lib, table, LeaderboardUpdateCycle::Daily, &a.dailyRefreshTimeText),
                 Page("AllTimePage", panel, a, lib, table, LeaderboardUpdateCycle::AllTime, &a.allTimeRefreshTimeText)};
  // Under the daily page's pinned row: when the day's board starts afresh.
  engine::Text* newDay = Label("NewDay", p->tabPages[0]->transform(), {0, -636}, {860, 56}, 34);
  newDay->bold = false;
  auto* remain = newDay->gameObject()->AddComponent<LocalizedString>();
  remain->textComponent = newDay;
  remain->table = table;
  constexpr std::string_view kRemain = "remain";  // a local variable of the label, not a table key
  remain->localVarialbes.push_back({std::string(kRemain), &a.dailyRemainTimeText});
  // The text joins two references: the first is a table key, the second names the local variable
  // added above. The variable is added before the text is set and updated, so the reference has
  // something to resolve to.
  remain->SetText(keys::KeyRef(keys::kRankingNewDay) + " " + keys::KeyRef(kRemain));
  remain->UpdateString();
  // These are the same variables the labels show, so a change made through the popup's pointers
  // reaches the enabled labels as well.
  p->dailyRemainTime = &a.dailyRemainTimeText;
  p->dailyRefreshCooldown = &a.dailyRefreshTimeText;
  p->allTimeRefreshCooldown = &a.allTimeRefreshTimeText;
  return p;
}

}  // namespace zumbly
