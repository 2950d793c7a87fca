// The settings popup (also the desktop's pause screen): music, sound and vibration switches, the
// language drop-down, and resume, retry, save-and-quit and share. It stores nothing itself: it
// sets the shared variables, which save themselves and drive the audio and the texts.
//
// The debug popup: a few tools for trying the game (coins, the player record).
//
// Widget pointers are the popups' own children; the variables, the record and the table are
// run-wide and outlive every scene.
#pragma once

#include <string>
#include <vector>

#include "data/variable.h"
#include "engine/subscription.h"
#include "engine/ui.h"
#include "tables/google_sheet_table.h"
#include "text/language.h"
#include "ui/popup.h"

namespace zumbly {

class CloudData;

class PopupSettings : public Popup {
 public:
  VariableBool* bgm = nullptr;
  VariableBool* sound = nullptr;
  VariableBool* vibration = nullptr;
  VariableLanguage* language = nullptr;
  engine::Button* closeButton = nullptr;
  engine::Button* bgmButton = nullptr;  // shown "on"; the inactive ones lie over them
  engine::Button* soundButton = nullptr;
  engine::Button* vibrationButton = nullptr;
  engine::Button* bgmButtonInactive = nullptr;
  engine::Button* soundButtonInactive = nullptr;
  engine::Button* vibrationButtonInactive = nullptr;
  engine::Dropdown* dropdown = nullptr;  // option i is Language i
  engine::Button* saveAndQuitButton = nullptr;
  engine::Button* shareButton = nullptr;
  engine::Button* retryButton = nullptr;
  engine::Button* playButton = nullptr;
  const GoogleSheetTable* table = nullptr;
  std::string shareSubjectID, shareUrlID, shareUrlID_iOS;  // the iOS link is not used here

  // The drop-down as the player sees it: a caption button that opens the list of languages,
  // each written in its own script.
  engine::Button* dropdownButton = nullptr;
  engine::GameObject* dropdownList = nullptr;
  std::vector<engine::Button*> dropdownOptions;  // option i picks Language i
  std::vector<engine::Text*> dropdownOptionLabels;
  // Laid out left to right; mirrored for right-to-left languages.
  std::vector<engine::RectTransform*> mirrored;
  std::vector<engine::Text*> alignedStart;  // labels that sit at the reading start of their row

  void OnEnable() override;
  void OnDisable() override;

  void OnDropdownSelectedChange(int lang);
  void OnClickRetry();
  void OnClickSaveAndQuit();
  void OnClickShare();
  bool rightToLeft() const { return rtl_; }

 private:
  void SetSwitch(VariableBool* v, bool on);
  void OnBGMChanged(bool on);
  void OnSoundChanged(bool on);
  void OnVibrationChanged(bool on);
  void OnLanguageChanged(Language lang);
  void FillDropdown();
  void ShowList(bool open);
  void Mirror(Language lang);

  engine::Subscriptions subs_;
  std::vector<float> mirroredX_;  // the left-to-right x of each mirrored element
  bool rtl_ = false;
};

class PopupDebug : public Popup {
 public:
  static constexpr int kCoinsAdded = 5000;
  VariableInt* coin = nullptr;
  CloudData* cloudData = nullptr;
  engine::Button* closeButton = nullptr;
  engine::Button* addCoinButton = nullptr;
  engine::Button* resetRecordButton = nullptr;
  engine::Button* showRecordButton = nullptr;
  engine::Text* recordText = nullptr;

  void OnEnable() override;
  void OnDisable() override;
  void AddCoins();
  void ResetRecord();
  void ShowRecord();

 private:
  engine::Subscriptions subs_;
};

}  // namespace zumbly
