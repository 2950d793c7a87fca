// The ranking popup: the daily and the all-time top ten of the score leaderboard on two pages,
// each with the player's own row pinned below, names from the profiles the facade loaded,
// redrawn whenever a snapshot or the profiles change.
//
// Rows are made once from the templates, under each page's `content`, and reused for every
// redraw. Snapshots and countdown variables are run-wide assets that outlive the popup.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "data/variable.h"
#include "engine/scene.h"
#include "engine/subscription.h"
#include "engine/ui.h"
#include "services/leaderboard.h"
#include "ui/popup.h"

namespace zumbly {

// One row: rank, name and score labels and the three medals.
class RankScrollViewItem : public engine::Component {
 public:
  engine::Text* rank = nullptr;
  engine::Text* nickname = nullptr;
  engine::Text* score = nullptr;
  engine::Image* goldMedal = nullptr;
  engine::Image* silverMedal = nullptr;
  engine::Image* bronzeMedal = nullptr;

  engine::Text* Rank() const { return rank; }
  engine::Text* Nickname() const { return nickname; }
  engine::Text* Score() const { return score; }
  engine::Image* GoldMedal() const { return goldMedal; }
  engine::Image* SilverMedal() const { return silverMedal; }
  engine::Image* BronzeMedal() const { return bronzeMedal; }
};

// One page: ten rows of one cycle's top-ten snapshot and the pinned row of the player.
class RankScrollView : public engine::Component {
 public:
  engine::Transform* content = nullptr;  // the rows' parent
  // Each builds an object carrying a RankScrollViewItem under the given parent.
  engine::Template rankItemGold, rankItemSilver, rankItemBronze, rankItemNormal;
  RankScrollViewItem* myRankItem = nullptr;
  LeaderboardUpdateCycle cycle = LeaderboardUpdateCycle::Daily;
  std::vector<RankScrollViewItem*> items;
  LeaderboardInfo* leaderboardInfo = nullptr;    // top ten
  LeaderboardInfo* myLeaderboardInfo = nullptr;  // round the player
  bool isInitialized = false;

  // Hides the pinned row's rank and medals and makes the ten rows if there are none yet.
  void Initialize();
  void UpdateData();

  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Subscriptions snapshots_;
};

class PopupRanking : public Popup {
 public:
  VariableString* allTimeRefreshCooldown = nullptr;
  VariableString* dailyRefreshCooldown = nullptr;
  // What is left of the current UTC day, when the daily board starts afresh: "hh:mm:ss", kept
  // by this popup while it is open.
  VariableString* dailyRemainTime = nullptr;
  engine::Button* closeButton = nullptr;
  engine::Button* dailyButton = nullptr;
  engine::Button* dailyButtonInactive = nullptr;
  engine::Button* allTimeButton = nullptr;
  engine::Button* allTimeButtonInactive = nullptr;
  std::vector<RankScrollView*> tabPages;  // 0 daily, 1 all-time
  int currentIndex = 0;
  bool isFirstOpen = true;

  // Shows page `index` and its tab buttons; an index outside the list does nothing.
  void SelectTab(int index);
  void UpdateData();  // redraws every page

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // The time from `now` to the next midnight UTC, "hh:mm:ss".
  static std::string DailyRemainText(std::chrono::system_clock::time_point now);

 private:
  void UpdateRemainTime();
  engine::Subscriptions facade_;   // the facade's events, from the first opening on
  engine::Subscriptions buttons_;  // while open
  bool subscribed_ = false;
};

}  // namespace zumbly
