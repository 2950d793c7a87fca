#include "ui/popup_settings.h"

#include "data/cloud_data.h"
#include "engine/log.h"
#include "game/game_manager.h"
#include "game/sfx.h"
#include "text/localized_dropdown.h"
#include "text/localized_string.h"
#include "text/text_keys.h"

namespace zumbly {

namespace {
void SetActive(engine::Component* c, bool on) {
  if (c && c->gameObject()->activeSelf() != on) c->gameObject()->SetActive(on);
}
bool IsRightToLeft(Language l) { return l == Language::Arabic || l == Language::Hebrew; }
}  // namespace

// ------------------------------------------------------------------ settings

void PopupSettings::OnEnable() {
  Popup::OnEnable();
  FillDropdown();
  ShowList(false);
  OnBGMChanged(bgm ? bgm->Value() : true);
  OnSoundChanged(sound ? sound->Value() : true);
  OnVibrationChanged(vibration ? vibration->Value() : true);
  OnLanguageChanged(language ? language->Value() : Language::English);

  auto press = [this](engine::Button* b, VariableBool* v, bool on) {
    if (b) subs_ += b->onClick().SubscribeLambda([this, v, on] { SetSwitch(v, on); });
  };
  press(bgmButton, bgm, false);
  press(bgmButtonInactive, bgm, true);
  press(soundButton, sound, false);
  press(soundButtonInactive, sound, true);
  press(vibrationButton, vibration, false);
  press(vibrationButtonInactive, vibration, true);
  if (closeButton) subs_ += closeButton->onClick().SubscribeLambda([this] { Close(); });
  if (playButton) subs_ += playButton->onClick().SubscribeLambda([this] { Close(); });
  if (retryButton) subs_ += retryButton->onClick().Subscribe<&PopupSettings::OnClickRetry>(this);
  if (saveAndQuitButton) subs_ += saveAndQuitButton->onClick().Subscribe<&PopupSettings::OnClickSaveAndQuit>(this);
  if (shareButton) subs_ += shareButton->onClick().Subscribe<&PopupSettings::OnClickShare>(this);
  if (dropdown) subs_ += dropdown->onValueChanged().Subscribe<&PopupSettings::OnDropdownSelectedChange>(this);
  if (dropdownButton)
    subs_ += dropdownButton->onClick().SubscribeLambda([this] {
      PlaySfx("button");
      ShowList(!(dropdownList && dropdownList->activeSelf()));
    });
  for (size_t i = 0; i < dropdownOptions.size(); ++i)
    if (dropdownOptions[i])
      subs_ += dropdownOptions[i]->onClick().SubscribeLambda([this, i] {
        ShowList(false);
        if (dropdown) dropdown->SetValue(static_cast<int>(i));
      });

  if (bgm) subs_ += bgm->OnValueChanged().Subscribe<&PopupSettings::OnBGMChanged>(this);
  if (sound) subs_ += sound->OnValueChanged().Subscribe<&PopupSettings::OnSoundChanged>(this);
  if (vibration) subs_ += vibration->OnValueChanged().Subscribe<&PopupSettings::OnVibrationChanged>(this);
  if (language) subs_ += language->OnValueChanged().Subscribe<&PopupSettings::OnLanguageChanged>(this);
}

void PopupSettings::OnDisable() {
  subs_.Clear();
  ShowList(false);
  Popup::OnDisable();
}

// The click is played after the change: turning sound off is silent, turning it on is heard.
void PopupSettings::SetSwitch(VariableBool* v, bool on) {
  if (v) v->SetValue(on);
  PlaySfx("button");
  // Switching vibration on gives a short buzz, so the player feels what they turned on.
  if (v == vibration && on)
    if (GameManager* gm = GameManager::Instance()) gm->Vibrate(40);
}

void PopupSettings::OnBGMChanged(bool on) { SetActive(bgmButtonInactive, !on); }
void PopupSettings::OnSoundChanged(bool on) { SetActive(soundButtonInactive, !on); }
void PopupSettings::OnVibrationChanged(bool on) { SetActive(vibrationButtonInactive, !on); }

void PopupSettings::OnLanguageChanged(Language lang) {
  if (dropdown) {
    dropdown->SetValueWithoutNotify(static_cast<int>(lang));
    dropdown->RefreshShownValue();
  }
  Mirror(lang);
}

void PopupSettings::OnDropdownSelectedChange(int lang) {
  if (lang < 0 || lang >= kLanguageCount) {
    engine::Log::Warning("settings: no language {} to choose; keeping the current one", lang);
    return;
  }
  if (language) language->SetValue(static_cast<Language>(lang));
}

// The options are the languages' own names, so each is readable to whoever speaks it.
void PopupSettings::FillDropdown() {
  if (!dropdown) return;
  if (dropdown->options.empty()) {
    std::vector<std::string> names;
    for (int i = 0; i < kLanguageCount; ++i)
      names.push_back(LocalizedDropdown::Parse(table, static_cast<Language>(i), std::string(keys::kLanguageName)));
    dropdown->AddOptions(names);
  }
  for (size_t i = 0; i < dropdownOptionLabels.size() && i < dropdown->options.size(); ++i)
    if (dropdownOptionLabels[i] && dropdownOptionLabels[i]->text != dropdown->options[i]) dropdownOptionLabels[i]->SetText(dropdown->options[i]);
}

void PopupSettings::ShowList(bool open) {
  if (dropdownList && dropdownList->activeSelf() != open) dropdownList->SetActive(open);
}

// Right-to-left languages read the rows from the right: the labels move to the right edge and
// the switches to the left.
void PopupSettings::Mirror(Language lang) {
  if (mirroredX_.size() != mirrored.size()) {
    mirroredX_.clear();
    for (engine::RectTransform* rt : mirrored) mirroredX_.push_back(rt ? rt->anchoredPosition.x : 0.0f);
  }
  rtl_ = IsRightToLeft(lang);
  for (size_t i = 0; i < mirrored.size(); ++i)
    if (mirrored[i]) mirrored[i]->anchoredPosition.x = rtl_ ? -mirroredX_[i] : mirroredX_[i];
  for (engine::Text* t : alignedStart)
    if (t) t->alignment = rtl_ ? engine::TextAnchor::MiddleRight : engine::TextAnchor::MiddleLeft;
}

void PopupSettings::OnClickRetry() {
  if (GameManager* gm = GameManager::Instance()) gm->ResetGame(false);
  Close();
}

void PopupSettings::OnClickSaveAndQuit() {
  PlaySfx("button");
  if (GameManager* gm = GameManager::Instance()) gm->SaveAndQuit();
}

void PopupSettings::OnClickShare() {
  PlaySfx("button");
  auto text = [this](const std::string& key) { return key.empty() ? std::string{} : LocalizedString::Parse(table, keys::KeyRef(key)); };
  if (GameManager* gm = GameManager::Instance()) gm->Share(text(shareSubjectID), text(shareUrlID));
}

// ------------------------------------------------------------------ debug

void PopupDebug::OnEnable() {
  Popup::OnEnable();
  ShowRecord();
  if (closeButton) subs_ += closeButton->onClick().SubscribeLambda([this] { Close(); });
  if (addCoinButton) subs_ += addCoinButton->onClick().Subscribe<&PopupDebug::AddCoins>(this);
  if (resetRecordButton) subs_ += resetRecordButton->onClick().Subscribe<&PopupDebug::ResetRecord>(this);
  if (showRecordButton) subs_ += showRecordButton->onClick().Subscribe<&PopupDebug::ShowRecord>(this);
}

void PopupDebug::OnDisable() {
  subs_.Clear();
  Popup::OnDisable();
}

void PopupDebug::AddCoins() {
  PlaySfx("button");
  // No coins fly: the counters show the new balance at once.
  if (GameManager* gm = GameManager::Instance()) {
    gm->IncreaseCoin(kCoinsAdded);
    gm->SetPreviousCoin();
  } else if (coin) {
    coin->SetValue(coin->Value() + kCoinsAdded);
  }
  engine::Log::Info("debug: {} coins added", kCoinsAdded);
}

// The record starts again (the device keeps its id), here and in the cloud.
void PopupDebug::ResetRecord() {
  PlaySfx("button");
  if (!cloudData) return;
  CloudDataFormat fresh;
  fresh.DeviceId = cloudData->DeviceId;
  cloudData->SetData(fresh);
  cloudData->Save();
  cloudData->OnMaxscoreChanged().Invoke(0);
  engine::Log::Info("debug: the player record was reset");
  ShowRecord();
}

void PopupDebug::ShowRecord() {
  if (recordText && cloudData) recordText->SetText(cloudData->ToString());
}

}  // namespace zumbly
