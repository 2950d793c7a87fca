/*
 * Fills the ranking pages from leaderboard snapshots and cached user profiles, and keeps the
 * countdown text current. A page redraws itself when one of its snapshots changes, while the popup
 * redraws all pages on opening and on the platform's user and leaderboard events. Initialize must
 * have made the rows before data is drawn, so both OnEnable and UpdateData of a page see to it.
 * Subscriptions of the pages and buttons last from enable to disable, those to the platform stay
 * across closings.
 */
#include "ui/popup_ranking.h"

#include <string>

#include <fmt/format.h>

#include "engine/engine.h"
#include "services/platform.h"
#include "text/font_manager.h"

namespace zumbly {

namespace {
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

// A name from outside: the font manager learns its characters before a label draws it.
void SetName(engine::Text* label, const std::string& name) {
  if (!label) return;
  if (FontManager* fm = FontManager::Instance()) fm->UpdateCharacters(name);
  label->SetText(name);
}

// Null when there is no platform, no id or no profile under that id. UpdateData then leaves the
// name label as it was, and the platform's next event gives it another try. The pointer goes into
// the platform's own map, so use it at once and do not store it.
const UserProfile* ProfileOf(const std::string& id) {
  Platform* p = Platform::Instance();
  if (!p || id.empty()) return nullptr;
  auto it = p->UserProfiles().find(id);
  return it == p->UserProfiles().end() ? nullptr : &it->second;
}
}  // namespace

// ------------------------------------------------------------------ one page

void RankScrollView::Initialize() {
  if (myRankItem) {
    Show(myRankItem->rank, false);
    Show(myRankItem->goldMedal, false);
    Show(myRankItem->silverMedal, false);
    Show(myRankItem->bronzeMedal, false);
  }
  if (items.empty()) {
    engine::Engine* e = engine::Engine::Current();
    for (int i = 0; i < 10; ++i) {
      // The first three rows come from their medal templates and show the medal in place of the
      // number; rows 4 to 10 share the normal one.
      const engine::Template& t = i == 0 ? rankItemGold : i == 1 ? rankItemSilver : i == 2 ? rankItemBronze : rankItemNormal;
      engine::GameObject* g = !t ? nullptr : e ? e->Instantiate(t, content) : t(content);
      RankScrollViewItem* item = g ? g->GetComponent<RankScrollViewItem>() : nullptr;
      if (!item) continue;
      Show(item->rank, i >= 3);
      Show(item->goldMedal, i == 0);
      Show(item->silverMedal, i == 1);
      Show(item->bronzeMedal, i == 2);
      g->SetActive(true);
      items.push_back(item);
    }
  }
  isInitialized = true;
}

void RankScrollView::OnEnable() {
  if (!isInitialized) Initialize();
  // Both snapshots lead to the same full redraw. They outlive this page, so OnDisable has to drop
  // the subscriptions.
  for (LeaderboardInfo* info : {leaderboardInfo, myLeaderboardInfo})
    if (info) snapshots_ += info->OnUpdate().Subscribe<&RankScrollView::UpdateData>(this);
}

void RankScrollView::OnDisable() { snapshots_.Clear(); }

void RankScrollView::UpdateData() {
  if (!isInitialized) Initialize();
  if (!leaderboardInfo) return;
  if (myRankItem && myLeaderboardInfo)
    if (const UserProfile* me = ProfileOf(myLeaderboardInfo->UserID())) SetName(myRankItem->nickname, me->UserName);

  int position = 0;  // the player's place among the ten, 0 when not there
  const std::vector<LeaderboardElement>& rows = leaderboardInfo->Scores();
  for (size_t i = 0; i < items.size() && i < 10; ++i) {
    if (i >= rows.size()) continue;  // rows past the snapshot keep what they showed
    const LeaderboardElement& e = rows[i];
    RankScrollViewItem* item = items[i];
    if (item->rank) item->rank->SetText(std::to_string(e.Rank));
    if (item->score) item->score->SetText(std::to_string(e.Value));
    if (const UserProfile* p = ProfileOf(e.UserID)) SetName(item->nickname, p->UserName);
    if (!e.UserID.empty() && e.UserID == leaderboardInfo->UserID()) {
      // The place comes from the row's index in the snapshot, not from its Rank field: the
      // player's id at index 2 gives position 3, so the pinned row shows bronze and hides its
      // number.
      position = static_cast<int>(i) + 1;
      if (myRankItem && myRankItem->score) myRankItem->score->SetText(std::to_string(e.Value));
    }
  }
  if (!myRankItem) return;
  // Also the case for an empty snapshot. The score then comes from the snapshot's own value, and
  // the medals are hidden in case an earlier redraw had placed the player in the top three.
  if (position == 0) {
    if (myRankItem->score) myRankItem->score->SetText(std::to_string(leaderboardInfo->Value()));
    if (myRankItem->rank) myRankItem->rank->SetText("10+");
    Show(myRankItem->rank, true);
    Show(myRankItem->goldMedal, false);
    Show(myRankItem->silverMedal, false);
    Show(myRankItem->bronzeMedal, false);
    return;
  }
  if (myRankItem->rank) myRankItem->rank->SetText(std::to_string(position));
  Show(myRankItem->rank, position > 3);
  Show(myRankItem->goldMedal, position == 1);
  Show(myRankItem->silverMedal, position == 2);
  Show(myRankItem->bronzeMedal, position == 3);
}

// ------------------------------------------------------------------ the popup

void PopupRanking::OnEnable() {
  Popup::OnEnable();
  Platform* platform = Platform::Instance();
  // Subscribed before the first requests go out: a backend may answer inside the call.
  if (!subscribed_ && platform) {
    // OnDisable leaves facade_ alone, so without this flag each reopening would add a second pair
    // of handlers. If there was no platform yet, the flag stays false and the next opening tries
    // again.
    subscribed_ = true;
    facade_ += platform->OnUserLoaded().Subscribe<&PopupRanking::UpdateData>(this);
    facade_ += platform->OnLeaderboardUpdate().Subscribe<&PopupRanking::UpdateData>(this);
  }
  if (closeButton) buttons_ += closeButton->onClick().SubscribeLambda([this] { Close(); });
  if (dailyButtonInactive) buttons_ += dailyButtonInactive->onClick().SubscribeLambda([this] { SelectTab(0); });
  if (allTimeButtonInactive) buttons_ += allTimeButtonInactive->onClick().SubscribeLambda([this] { SelectTab(1); });
  // Returns to the tab that was open last, then draws what is already cached, so the pages are
  // filled before the requests below are answered.
  SelectTab(currentIndex);
  UpdateData();
  UpdateRemainTime();
  if (!platform) return;
  if (isFirstOpen) {
    isFirstOpen = false;
    platform->ForcedUpdateDailyLeaderboard();
    platform->ForcedUpdateAllTimeLeaderboard();
  } else {
    platform->UpdateDailyLeaderboard();
    platform->UpdateAllTimeLeaderboard();
  }
}

void PopupRanking::OnDisable() {
  buttons_.Clear();
  // The local game services show this popup as their leaderboard screen: closing it is the
  // return from that screen.
  if (Platform* p = Platform::Instance()) p->NotifyLeaderboardScreenClosed();
  Popup::OnDisable();
}

void PopupRanking::UpdateData() {
  for (RankScrollView* page : tabPages)
    if (page) page->UpdateData();
}

void PopupRanking::SelectTab(int index) {
  if (index < 0 || index >= static_cast<int>(tabPages.size())) return;
  currentIndex = index;
  for (size_t i = 0; i < tabPages.size(); ++i) Show(tabPages[i], static_cast<int>(i) == index);
  // Each tab has two buttons, and one of the two is shown: the plain one for the open tab, the
  // inactive one, which takes the tap, for the other.
  Show(dailyButton, index == 0);
  Show(allTimeButtonInactive, index == 0);
  Show(dailyButtonInactive, index == 1);
  Show(allTimeButton, index == 1);
}

}  // namespace zumbly

namespace zumbly {

std::string PopupRanking::DailyRemainText(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const int64_t secs = duration_cast<seconds>(now.time_since_epoch()).count();
  constexpr int64_t kDay = 24 * 3600;
  // The second modulo keeps times before 1970 in range: -1 s gives -1, then 86399, so one second
  // is left. At 23:59:50, into is 86390 and the text is "00:00:10"; at midnight it is "24:00:00",
  // never "00:00:00".
  const int64_t into = ((secs % kDay) + kDay) % kDay;
  const int64_t left = kDay - into;  // a whole day at midnight itself
  return fmt::format("{:02}:{:02}:{:02}", left / 3600, left / 60 % 60, left % 60);
}

// The engine's clock, as every date of the game: tests and the screenshots set it.
void PopupRanking::UpdateRemainTime() {
  if (!dailyRemainTime) return;
  engine::Engine* e = engine::Engine::Current();
  std::string text = DailyRemainText(e ? e->clock().Now() : std::chrono::system_clock::now());
  // Update asks on every frame, but the text changes once a second, so the variable is set only
  // when it differs.
  if (dailyRemainTime->Value() != text) dailyRemainTime->SetValue(std::move(text));
}

void PopupRanking::Update() { UpdateRemainTime(); }

}  // namespace zumbly
