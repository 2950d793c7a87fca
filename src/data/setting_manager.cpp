#include "data/setting_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "data/accessibility.h"
#include "engine/assert.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace zumbly {

using engine::PlayerPrefs;

SettingManager* SettingManager::instance_ = nullptr;

namespace {

constexpr int kLanguageNotChosen = -1;

std::string SkinKey(size_t index) { return fmt::format("Skin{0}", index); }

// The stored reward time is a decimal text; blanks around it and a leading plus are tolerated.
std::optional<int64_t> ParseTicks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

SettingManager::SettingManager(const SettingVariables& v)
    : bgm_(v.bgm),
      sound_(v.sound),
      vibration_(v.vibration),
      language_(v.language),
      firstTimeConnection_(v.firstTimeConnection),
      fruitSkin_(v.fruitSkin),
      coin_(v.coin),
      coinPrev_(v.coinPrev),
      coinRewardCount_(v.coinRewardCount),
      coinRewardTime_(v.coinRewardTime),
      hasSkins_(v.hasSkins),
      playerName_(v.playerName),
      colorVision_(v.colorVision),
      reducedMotion_(v.reducedMotion) {
  ENGINE_ASSERT(bgm_ && sound_ && vibration_ && language_ && firstTimeConnection_ && fruitSkin_ && coin_ && coinPrev_ &&
                    coinRewardCount_ && coinRewardTime_,
                "settings: every stored variable is required");
}

void SettingManager::Awake() { engine::ClaimSingleInstance(this, instance_); }

void SettingManager::OnDestroy() { engine::ReleaseSingleInstance(this, instance_); }

void SettingManager::OnEnable() {
  // A second copy is on its way out (destruction waits for the end of the frame); it must not
  // save meanwhile.
  if (instance_ == this) Subscribe();
}

void SettingManager::OnDisable() { subscriptions_.Clear(); }

void SettingManager::Subscribe() {
  subscriptions_ += bgm_->OnValueChanged().Subscribe<&SettingManager::OnBGMChanged>(this);
  subscriptions_ += sound_->OnValueChanged().Subscribe<&SettingManager::OnSoundChanged>(this);
  subscriptions_ += vibration_->OnValueChanged().Subscribe<&SettingManager::OnVibrationChanged>(this);
  subscriptions_ += language_->OnValueChanged().Subscribe<&SettingManager::OnLanguageChanged>(this);
  subscriptions_ += firstTimeConnection_->OnValueChanged().Subscribe<&SettingManager::OnFirstTimeConnectionChanged>(this);
  subscriptions_ += coin_->OnValueChanged().Subscribe<&SettingManager::OnCoinChanged>(this);
  subscriptions_ += coinPrev_->OnValueChanged().Subscribe<&SettingManager::OnCoinChanged>(this);
  subscriptions_ += fruitSkin_->OnValueChanged().Subscribe<&SettingManager::OnCoinChanged>(this);
  if (colorVision_) subscriptions_ += colorVision_->OnValueChanged().Subscribe<&SettingManager::OnBGMChanged>(this);
  if (reducedMotion_) subscriptions_ += reducedMotion_->OnValueChanged().Subscribe<&SettingManager::OnBGMChanged>(this);
  for (VariableBool* skin : hasSkins_) subscriptions_ += skin->OnValueChanged().Subscribe<&SettingManager::OnBGMChanged>(this);
  if (playerName_) subscriptions_ += playerName_->OnValueChanged().Subscribe<&SettingManager::OnPlayerNameChanged>(this);
}

void SettingManager::Load() {
  isLoading_ = true;

  bgm_->SetValue(PlayerPrefs::GetInt("BGM", 1) != 0);
  sound_->SetValue(PlayerPrefs::GetInt("Sound", 1) != 0);
  vibration_->SetValue(PlayerPrefs::GetInt("Vibration", 1) != 0);
  int skin = PlayerPrefs::GetInt("FruitSkin", 0);
  if (skin < 0 || static_cast<size_t>(skin) >= std::max<size_t>(hasSkins_.size(), 1)) {
    // A skin set the game does not have would be written back for ever and warned about for
    // every piece drawn: fall back to the first set, which is always owned.
    engine::Log::Warning("settings: stored skin set {} is unknown; using skin set 0", skin);
    skin = 0;
  }
  fruitSkin_->SetValue(skin);
  coin_->SetValue(PlayerPrefs::GetInt("Coin", 0));
  coinPrev_->SetValue(PlayerPrefs::GetInt("CoinPrev", 0));
  coinRewardCount_->SetValue(PlayerPrefs::GetInt("CoinRewardCount", 3));

  std::string rewardTime = PlayerPrefs::GetString("CoinRewardTime", "0");
  if (std::optional<int64_t> ticks = ParseTicks(rewardTime)) coinRewardTime_->SetValue(*ticks);
  else engine::Log::Warning("settings: stored reward time \"{}\" is not a number; kept {}", rewardTime,
                            coinRewardTime_->Value());

  // The first skin set is always owned; a stored zero never takes a bought set away.
  if (!hasSkins_.empty()) hasSkins_[0]->SetValue(true);
  for (size_t i = 1; i < hasSkins_.size(); ++i)
    if (PlayerPrefs::GetInt(SkinKey(i), 0) != 0) hasSkins_[i]->SetValue(true);

  int stored = PlayerPrefs::GetInt("Language", kLanguageNotChosen);
  if (stored != kLanguageNotChosen && (stored < 0 || stored >= kLanguageCount)) {
    // Not a language we have a column for: treat it as never chosen rather than index past the table.
    engine::Log::Warning("settings: stored language {} is unknown; using the device language", stored);
    stored = kLanguageNotChosen;
  }
  language_->SetValue(stored == kLanguageNotChosen ? GetCultureLanguage(DeviceCulture())
                                                   : static_cast<Language>(stored));

  // Kept as typed: the game services clean it (and keep their own name when it cleans to nothing).
  if (playerName_) playerName_->SetValue(PlayerPrefs::GetString("PlayerName", ""));
  if (colorVision_) {
    int vision = PlayerPrefs::GetInt("ColorVision", 0);
    if (vision < 0 || vision >= kColorVisionCount) {
      // A palette the game does not have: the game's own colours rather than an unknown table.
      engine::Log::Warning("settings: stored colour vision {} is unknown; using off", vision);
      vision = 0;
    }
    colorVision_->SetValue(vision);
  }
  if (reducedMotion_) {
    // Never chosen: the desktop's own wish where it can be read, else full motion.
    const int fallback = SystemPrefersReducedMotion().value_or(false) ? 1 : 0;
    const int motion = PlayerPrefs::GetInt("ReducedMotion", fallback);
    if (motion != 0 && motion != 1)
      engine::Log::Warning("settings: stored reduced motion {} is not 0 or 1; using {}", motion, fallback);
    reducedMotion_->SetValue(motion == 0 || motion == 1 ? motion == 1 : fallback == 1);
  }

  firstTimeConnection_->SetValue(PlayerPrefs::GetInt("FirstTime", 0));
  if (firstTimeConnection_->Value() == 0) firstTimeConnection_->SetValue(1);

  onFirstLoadCompleted_.Invoke();

  isLoading_ = false;
  Save();
}

void SettingManager::Save() {
  if (isLoading_) return;
  PlayerPrefs::SetInt("BGM", bgm_->Value() ? 1 : 0);
  PlayerPrefs::SetInt("Sound", sound_->Value() ? 1 : 0);
  PlayerPrefs::SetInt("Vibration", vibration_->Value() ? 1 : 0);
  PlayerPrefs::SetInt("Language", static_cast<int32_t>(language_->Value()));
  PlayerPrefs::SetInt("FirstTime", firstTimeConnection_->Value());
  PlayerPrefs::SetInt("FruitSkin", fruitSkin_->Value());
  PlayerPrefs::SetInt("Coin", coin_->Value());
  PlayerPrefs::SetInt("CoinPrev", coinPrev_->Value());
  PlayerPrefs::SetInt("CoinRewardCount", coinRewardCount_->Value());
  PlayerPrefs::SetString("CoinRewardTime", std::to_string(coinRewardTime_->Value()));
  for (size_t i = 1; i < hasSkins_.size(); ++i) PlayerPrefs::SetInt(SkinKey(i), hasSkins_[i]->Value() ? 1 : 0);
  PlayerPrefs::SetInt("Skin0", 1);
  if (playerName_) PlayerPrefs::SetString("PlayerName", playerName_->Value());
  if (colorVision_) PlayerPrefs::SetInt("ColorVision", colorVision_->Value());
  if (reducedMotion_) PlayerPrefs::SetInt("ReducedMotion", reducedMotion_->Value() ? 1 : 0);
  PlayerPrefs::Save();
}

void SettingManager::Clear() {
  PlayerPrefs::SetInt("BGM", 1);
  PlayerPrefs::SetInt("Sound", 1);
  PlayerPrefs::SetInt("Vibration", 1);
  PlayerPrefs::SetInt("Language", 0);
  PlayerPrefs::SetInt("FirstTime", 0);
  PlayerPrefs::SetInt("FruitSkin", 0);
  PlayerPrefs::SetInt("Coin", 0);
  PlayerPrefs::SetInt("CoinPrev", coinPrev_->Value());
  for (size_t i = 1; i < hasSkins_.size(); ++i) PlayerPrefs::SetInt(SkinKey(i), 0);
  PlayerPrefs::DeleteKey("ColorVision");
  PlayerPrefs::DeleteKey("ReducedMotion");
  PlayerPrefs::Save();
}

}  // namespace zumbly
