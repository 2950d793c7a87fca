/*
 * Runs the game-over dialog: the score with its rolling effect, the picture of the box, the
 * buttons and the coin gift. Enabling repairs the stored gift data, fills the widgets, subscribes
 * to variables and buttons and starts the per-frame coroutines; disabling undoes the subscriptions
 * and coroutines. The end of the slide-in tween starts the roll. A gift is paid only from the ad's
 * reward callback, and the count and the time of the first gift together decide when the gifts are
 * full again.
 */
#include "ui/popup_gameover.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/cloud_data.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/png.h"
#include "engine/time.h"
#include "game/game_manager.h"
#include "game/sfx.h"
#include "presentation/tween.h"
#include "services/platform.h"
#include "services/services.h"
#include "text/localized_string.h"
#include "text/text_keys.h"

namespace zumbly {

namespace {
int64_t NowTicks() { return engine::Engine::Current()->clock().LocalTicks(); }

// Writes `text` into a label only when it differs, into the label's own storage: a short text
// (a countdown, a count) then costs no allocation.
void SetLabel(engine::Text* label, const char* text, size_t n) {
  // Equal text returns before `version` moves, so the version changes only together with the text.
  if (!label || label->text.compare(0, std::string::npos, text, n) == 0) return;
  label->text.assign(text, n);
  ++label->version;
}
}  // namespace

// Parts of a second are dropped: 36,610,000,000 ticks are 3661 seconds and give "01:01:01". The
// cap on hours keeps the result at eight characters, which with the end mark just fills `out`.
void FormatCountdown(int64_t ticks, std::array<char, 9>& out) {
  int64_t s = std::max<int64_t>(0, ticks / 10'000'000);
  int64_t h = std::min<int64_t>(99, s / 3600);
  int m = static_cast<int>((s / 60) % 60), sec = static_cast<int>(s % 60);
  std::snprintf(out.data(), out.size(), "%02d:%02d:%02d", static_cast<int>(h), m, sec);
}

// ------------------------------------------------------------------ opening and closing

void PopupGameover::Open() {
  // Comes first because enabling subscribes StartRoll to the tween's end, and that must be in
  // place before the tween starts.
  Popup::Open();
  Ads().HideBanner();
  if (tween) tween->TweenPosition();
}

void PopupGameover::OnEnable() {
  Popup::OnEnable();
  Ads().DestroyBanner();
  // Must precede RefreshGift() and the timer, so that both work from a count and a time already
  // put in range.
  CheckStoredGift();
  RefreshGift();
  // The score subscription below reports only later changes, so the present value is written here
  // by hand.
  ShowScore();
  LoadScreenshot();
  if (score) subs_ += score->OnValueChanged().Subscribe<&PopupGameover::OnScoreChanged>(this);
  if (restartButton) subs_ += restartButton->onClick().Subscribe<&PopupGameover::OnClickRestart>(this);
  if (shareButton) subs_ += shareButton->onClick().Subscribe<&PopupGameover::OnClickShare>(this);
  if (rankingButton) subs_ += rankingButton->onClick().Subscribe<&PopupGameover::OnClickRanking>(this);
  if (tween) subs_ += tween->OnTweenEnd().Subscribe<&PopupGameover::StartRoll>(this);
  if (coinRewardCount) subs_ += coinRewardCount->OnValueChanged().Subscribe<&PopupGameover::OnCountChanged>(this);
  if (coinRewardButton) subs_ += coinRewardButton->onClick().Subscribe<&PopupGameover::OnClickGift>(this);
  if (lightEffect) StartCoroutine(Light());
  StartCoroutine(GiftTimer());
}

void PopupGameover::OnDisable() {
  Ads().ShowBanner();
  subs_.Clear();
  StopAllCoroutines();
  // A roll stopped halfway never reaches its own reset, so the flag is cleared here.
  rolling_ = false;
  if (GameManager* gm = GameManager::Instance()) gm->ForceResume();
  Popup::OnDisable();
}

// ------------------------------------------------------------------ score

void PopupGameover::ShowScore() {
  if (score) OnScoreChanged(score->Value());
  // Taking the larger of the two keeps the best score from showing below the final one: a record
  // of 900 with a score of 1200 shows 1200.
  if (bestScoreText && cloudData) bestScoreText->SetText(std::to_string(std::max(cloudData->MaxScore, score ? score->Value() : 0)));
}

void PopupGameover::OnScoreChanged(int value) {
  if (scoreText) scoreText->SetText(std::to_string(value));
}

void PopupGameover::StartRoll() {
  if (scoreText) StartCoroutine(Roll());
}

// Every digit spins at its own speed (the first one step a frame, the next two, ...) for one
// second of fixed steps, then the real score shows again.
engine::Routine PopupGameover::Roll() {
  rolling_ = true;
  // The label itself is overwritten during the roll, so its text is copied first and written back
  // at the end.
  const std::string real = scoreText->text;
  const size_t n = std::min<size_t>(real.size(), 15);  // a score label is a handful of digits
  std::array<int, 15> counters{};
  std::array<char, 16> shown{};
  float timer = 0;
  for (;;) {
    // Adds one fixed step per frame shown, not the time that really passed; with a step of 0.02
    // the roll lasts about fifty frames at any frame rate.
    timer += engine::Time::fixedUnscaledDeltaTime();
    if (timer > 1.0f) break;
    for (size_t i = 0; i < n; ++i) {
      // Digit i moves on by i + 1 and wraps at ten, so the third digit shows 3, 6, 9, 2.
      counters[i] = (counters[i] + static_cast<int>(i) + 1) % 10;
      shown[i] = static_cast<char>('0' + counters[i]);
    }
    SetLabel(scoreText, shown.data(), n);
    co_await engine::NextFrame{};
  }
  SetLabel(scoreText, real.data(), real.size());
  rolling_ = false;
}

// Turns the light 50 degrees a second, a full turn in 7.2 seconds. The angle comes from the time
// since the start and not from a running sum, so uneven frames do not make it drift, and unscaled
// time keeps it turning when game time is stopped.
engine::Routine PopupGameover::Light() {
  const double start = engine::Time::unscaledTime();
  for (;;) {
    float z = static_cast<float>((engine::Time::unscaledTime() - start) * 50.0);
    lightEffect->transform()->SetLocalEulerAngles({0, 0, std::fmod(z, 360.0f)});
    co_await engine::NextFrame{};
  }
}

// ------------------------------------------------------------------ the box's picture

void PopupGameover::LoadScreenshot() {
  if (!screenshotImage) return;
  ShareService& share = Sharing();
  const std::filesystem::path dir = share.CacheDir();
  if (dir.empty() || share.FileName().empty()) return;  // nothing was ever written: keep the image
  std::string why;
  std::shared_ptr<engine::Texture> tex = engine::ReadPng(dir / (share.FileName() + ".png"), &why);
  // Returns before the image or shot_ is touched, so the picture already shown stays valid.
  if (!tex) {
    engine::Log::Warning("game over: the box's picture cannot be read ({}); keeping the previous one", why);
    return;
  }
  auto sprite = std::make_unique<engine::Sprite>();
  sprite->name = share.FileName();
  sprite->rect = {0, 0, static_cast<float>(tex->width), static_cast<float>(tex->height)};
  sprite->texture = std::move(tex);
  sprite->pivot = {0.5f, 0.5f};

  // The frame takes the picture's shape: it widens or heightens to match, never both.
  engine::RectTransform* frame = screenshotPanel;
  // With no panel set, the image's parent serves as the frame; if that is missing too, the picture
  // is shown without any resizing.
  if (!frame)
    if (engine::Transform* p = screenshotImage->transform()->parent()) frame = p->gameObject()->GetComponent<engine::RectTransform>();
  const float pw = frame ? frame->sizeDelta.x : 0, ph = frame ? frame->sizeDelta.y : 0;
  const float w = sprite->rect.width, h = sprite->rect.height;
  if (frame && w > 0 && h > 0) {
    // The side with room to spare is cut to the picture's proportions and the other stays. A 400
    // by 300 frame with a 200 by 100 picture compares 2 with 3, so the height changes by 100 / 200
    // * 400 - 300 = -100 and the frame becomes 400 by 200.
    if (pw / w >= ph / h) frame->sizeDelta.x += w / h * ph - pw;
    else frame->sizeDelta.y += h / w * pw - ph;
    // The image stays 45 units smaller than the frame each way, which leaves a border: 400 by 200
    // gives 355 by 155.
    if (auto* rt = screenshotImage->rectTransform()) rt->sizeDelta = {frame->sizeDelta.x - 45, frame->sizeDelta.y - 45};
  }
  screenshotImage->sprite = sprite.get();
  shot_ = std::move(sprite);  // the old picture goes only now that nothing shows it
}

// ------------------------------------------------------------------ buttons

void PopupGameover::OnClickRestart() {
  if (GameManager* gm = GameManager::Instance()) gm->ResetGame(false);
  Close();
  PlaySfx("button");
}

void PopupGameover::OnClickShare() {
  PlaySfx("button");
  // An unset key gives empty text without a table lookup.
  auto text = [this](const std::string& key) { return key.empty() ? std::string{} : LocalizedString::Parse(table, keys::KeyRef(key)); };
  Sharing().ShareScreenshot(Sharing().FileName(), text(shareSubjectID), text(shareTextID), text(shareUrlID));
}

void PopupGameover::OnClickRanking() {
  PlaySfx("button");
  if (Platform* p = Platform::Instance()) p->ShowAllLeaderboardUI();
}

void PopupGameover::OnClickGift() {
  // Starting the ad takes nothing from the count; GrantGift() does that when the reward arrives,
  // and checks the count again.
  if (coinRewardCount && coinRewardCount->Value() > 0) Ads().ShowRewarded([this] { GrantGift(); }, nullptr, nullptr);
  PlaySfx("button");
}

void PopupGameover::GrantGift() {
  if (!coinRewardCount) return;
  if (coinRewardCount->Value() <= 0) return;  // a late second reward of one ad pays nothing more
  // Only the first of the three gifts stamps the time, so all of them come back 24 hours after
  // that one. This has to run before the count drops, since afterwards it no longer equals
  // kGiftCount.
  if (coinRewardCount->Value() == kGiftCount && coinRewardTime) coinRewardTime->SetValue(NowTicks());
  coinRewardCount->SetValue(coinRewardCount->Value() - 1);
  RefreshGift();
  if (GameManager* gm = GameManager::Instance()) {
    // The counter counts up from what it showed to the new total as the coins land.
    gm->SetPreviousCoin();
    gm->IncreaseCoin(kGiftCoins);
    gm->CreateCoinText({250, -500, 0}, kGiftCoins, true, true, true);
    if (coinRewardButton)
      if (auto* rt = coinRewardButton->GetComponent<engine::RectTransform>())
        for (int i = 0; i < 10; ++i) gm->CreateCoin(rt->ScreenPosition());
  }
  engine::Log::Info("analytics: gameover_gift_coins {}", kGiftCoins);
}

// ------------------------------------------------------------------ the gift

// A stored count or moment that cannot be right is put back in range, with a line saying so.
void PopupGameover::CheckStoredGift() {
  // The count is clamped first (-2 becomes 0, 7 becomes 3) because the check of the time below
  // depends on it. With a full count the stored time is not used, so it is not examined.
  if (coinRewardCount) {
    int c = coinRewardCount->Value();
    if (c < 0 || c > kGiftCount) {
      engine::Log::Warning("game over: {} coin gifts stored, which is outside 0..{}; using {}", c, kGiftCount,
                           std::clamp(c, 0, kGiftCount));
      coinRewardCount->SetValue(std::clamp(c, 0, kGiftCount));
    }
  }
  if (coinRewardTime && coinRewardCount && coinRewardCount->Value() < kGiftCount) {
    const int64_t now = NowTicks();
    // A future time would make the wait longer than the window: two hours ahead would show 26
    // hours left.
    if (coinRewardTime->Value() > now) {
      // A clock set back, or a damaged store: the window starts again from now.
      engine::Log::Warning("game over: the first gift's time lies in the future; counting the window from now");
      coinRewardTime->SetValue(now);
    } else if (coinRewardTime->Value() <= 0) {
      engine::Log::Warning("game over: gifts were taken but their time is unreadable; the gifts are full again");
      coinRewardCount->SetValue(kGiftCount);
    }
  }
}

void PopupGameover::OnCountChanged(int value) {
  // Twelve bytes hold the longest int, "-2147483648", with its end mark.
  char buf[12];
  int n = std::snprintf(buf, sizeof buf, "%d", value);
  SetLabel(coinRewardCountText, buf, static_cast<size_t>(std::max(0, n)));
}

// The countdown shows only at count 0 and the red dot only above 0, so never both. SetActive is
// called only on a change, because the timer comes through here on each frame once the window has
// passed.
void PopupGameover::RefreshGift() {
  const int count = coinRewardCount ? coinRewardCount->Value() : 0;
  if (rewardTimeText && rewardTimeText->gameObject()->activeSelf() != (count == 0))
    rewardTimeText->gameObject()->SetActive(count == 0);
  if (redDot && redDot->gameObject()->activeSelf() != (count > 0)) redDot->gameObject()->SetActive(count > 0);
  OnCountChanged(count);
}

engine::Routine PopupGameover::GiftTimer() {
  std::array<char, 9> text{};
  for (;;) {
    if (coinRewardTime && coinRewardCount) {
      // With the first gift 23 hours ago one hour remains, shown as "01:00:00".
      const int64_t remaining = kGiftWindowTicks - (NowTicks() - coinRewardTime->Value());
      if (remaining < 0) {
        // The test avoids writing the variable again on each frame after the window ends. The old
        // time stays stored until the next first gift replaces it.
        if (coinRewardCount->Value() != kGiftCount) coinRewardCount->SetValue(kGiftCount);
        RefreshGift();
      }
      FormatCountdown(remaining, text);
      // Eight characters, without the end mark. The label is kept up to date even while
      // RefreshGift() has it hidden, so it is right when it appears.
      SetLabel(rewardTimeText, text.data(), 8);
    }
    co_await engine::NextFrame{};
  }
}

// ------------------------------------------------------------------ result

void PopupResult::SetScore(int value) {
  if (scoreText) scoreText->SetText(std::to_string(value));
}

}  // namespace zumbly
