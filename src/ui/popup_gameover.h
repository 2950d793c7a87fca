// The game-over popup: it slides in, rolls the final score like a slot counter, shows the picture
// of the box taken at the end, and offers a new game, sharing, the leaderboards and a coin gift
// (a rewarded ad, three gifts in 24 hours). PopupResult is a plain score dialog.
//
// The widgets it points at are its own children (they live as long as it does); the variables,
// the record and the localization table are run-wide assets that outlive every scene.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "data/variable.h"
#include "engine/render.h"
#include "engine/subscription.h"
#include "engine/ui.h"
#include "tables/google_sheet_table.h"
#include "ui/popup.h"

namespace zumbly {

class CloudData;
class TweenUI;

class PopupGameover : public Popup {
 public:
  static constexpr int kGiftCount = 3;
  static constexpr int kGiftCoins = 500;
  static constexpr int64_t kGiftWindowTicks = 24LL * 3600 * 10'000'000;  // 24 hours of 100 ns ticks

  VariableInt* score = nullptr;
  engine::Text* scoreText = nullptr;
  engine::Button* shareButton = nullptr;
  engine::Button* rankingButton = nullptr;
  engine::Button* restartButton = nullptr;
  const GoogleSheetTable* table = nullptr;
  std::string shareSubjectID, shareTextID, shareUrlID, shareUrlID_iOS;
  engine::RectTransform* screenshotPanel = nullptr;
  engine::Image* screenshotImage = nullptr;
  TweenUI* tween = nullptr;
  engine::Image* lightEffect = nullptr;
  VariableInt* coinRewardCount = nullptr;
  engine::Image* redDot = nullptr;
  engine::Text* coinRewardCountText = nullptr;
  engine::Button* coinRewardButton = nullptr;
  VariableLong* coinRewardTime = nullptr;
  engine::Text* rewardTimeText = nullptr;
  // The best score under the final one (the record's, which the game's end has updated).
  CloudData* cloudData = nullptr;
  engine::Text* bestScoreText = nullptr;

  void Open() override;
  void OnEnable() override;
  void OnDisable() override;

  // What the buttons do (public for the desktop's and the tests' sake).
  void OnClickRestart();
  void OnClickShare();
  void OnClickRanking();
  void OnClickGift();
  void GrantGift();

  bool rolling() const { return rolling_; }
  // The picture shown, or null before the first one that could be read.
  const engine::Sprite* screenshot() const { return shot_.get(); }

 private:
  void RefreshGift();
  void ShowScore();
  void OnScoreChanged(int value);
  void OnCountChanged(int value);
  void StartRoll();
  void LoadScreenshot();
  void CheckStoredGift();
  engine::Routine Roll();
  engine::Routine Light();
  engine::Routine GiftTimer();

  engine::Subscriptions subs_;
  std::unique_ptr<engine::Sprite> shot_;
  bool rolling_ = false;
};

class PopupResult : public Popup {
 public:
  engine::Text* scoreText = nullptr;
  engine::Button* closeButton = nullptr;
  void SetScore(int score);
};

// "hh:mm:ss" of a span of 100 ns ticks, into `out` (nine bytes with the end mark); a negative
// span shows as zero, and hours go past 99 no further.
void FormatCountdown(int64_t ticks, std::array<char, 9>& out);

}  // namespace zumbly
