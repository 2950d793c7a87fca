// The settings popup (also the desktop's pause screen): the player's name, music, sound and
// vibration switches, the colour-vision choice and the reduced-motion switch, the language
// drop-down, and resume, retry, save-and-quit and share. It stores nothing itself: it sets the
// shared variables, which save themselves and drive the audio, the art and the texts, and hands
// a new name to the game services.
//
// The debug popup: a few tools for trying the game (coins, the player record).
//
// Widget pointers are the popups' own children; the variables, the record and the table are
// run-wide and outlive every scene.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/variable.h"
#include "engine/input_field.h"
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

  // The player's name, edited in place. `playerName` is the machine's stored choice (empty until
  // the player makes one; none while a player named on the command line plays); the row shows the
  // name the game services hold when they have one.
  VariableString* playerName = nullptr;
  engine::InputField* nameField = nullptr;
  engine::Button* nameOkButton = nullptr;        // shown while the name is edited
  engine::GameObject* nameMessage = nullptr;     // why a name was refused; hidden otherwise
  engine::Text* nameMessageText = nullptr;       // its label, a localized one

  // Colour vision (a ColorVision value): a field showing the choice, opening a list of the three.
  VariableInt* colorVision = nullptr;
  engine::Button* colorVisionButton = nullptr;
  engine::Text* colorVisionCaption = nullptr;    // a localized label
  engine::GameObject* colorVisionList = nullptr;
  std::vector<engine::Button*> colorVisionOptions;  // option i picks ColorVision i

  VariableBool* reducedMotion = nullptr;
  engine::Button* reducedMotionButton = nullptr;          // shown "on"
  engine::Button* reducedMotionButtonInactive = nullptr;  // over it, shown "off"

  static constexpr double kNameMessageSeconds = 4.0;  // a refusal shown after the edit ended stays this long

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void OnDropdownSelectedChange(int lang);
  void OnColorVisionSelected(int vision);
  void OnClickRetry();
  void OnClickSaveAndQuit();
  void OnClickShare();
  bool rightToLeft() const { return rtl_; }
  // The name the row shows when it is not being edited.
  std::string ShownName() const;
  // The localization key of the message shown under the name row; empty while none is.
  const std::string& nameMessageKey() const { return nameMessageKey_; }

 private:
  void SetSwitch(VariableBool* v, bool on);
  void OnBGMChanged(bool on);
  void OnSoundChanged(bool on);
  void OnVibrationChanged(bool on);
  void OnReducedMotionChanged(bool on);
  void OnColorVisionChanged(int vision);
  void OnLanguageChanged(Language lang);
  void FillDropdown();
  void ShowList(bool open);
  void ShowColorVisionList(bool open);
  void Mirror(Language lang);

  bool AcceptName(const std::string& typed);
  void OnNameSubmitted(const std::string& typed);
  void OnNameEditEnded();
  void ShowNameMessage(std::string_view key);
  void ShowName(const std::string& name);

  engine::Subscriptions subs_;
  std::vector<float> mirroredX_;  // the left-to-right x of each mirrored element
  bool rtl_ = false;
  std::string nameMessageKey_;
  double nameMessageAt_ = 0;  // unscaled time it was shown
  // Answers of the game services may come after the popup is gone; they check this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keeps a label on one line: when its text at `maxSize` is wider than the label, the size
// shrinks (not below `minSize`) until it fits, so a long word of some language or a long name
// never wraps out of its row. Measured with the interface's fonts at the pixel size the label is
// drawn at (glyphs rounded to whole pixels are not quite in proportion to the canvas size), when
// the text or the window's scale changes.
class FitTextWidth : public engine::Component {
 public:
  engine::Text* label = nullptr;  // on this object or a child; lives as long as this component
  int maxSize = 0;                // 0: the label's size when first seen
  int minSize = 20;
  void LateUpdate() override { Fit(); }
  void Fit();

 private:
  std::string fitted_;
  float fittedScale_ = 0;
  bool first_ = true;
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
