/*
 * Turns taps in the settings popup into changes of shared variables, and changes of those
 * variables back into what the widgets show. OnEnable paints the current state by calling the
 * change handlers itself and then subscribes them, so a later change from anywhere repaints the
 * same way. A name takes a longer path: AcceptName checks it, OnNameSubmitted stores it or sends
 * it to the platform, and the platform's answer settles what the row shows. FitTextWidth refits
 * its label after each frame's updates, and PopupDebug acts on the coins and the cloud record.
 * Both popups subscribe on enable and clear on disable.
 */
#include "ui/popup_settings.h"

#include <cmath>

#include <algorithm>

#include "data/accessibility.h"
#include "data/cloud_data.h"
#include "engine/font.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/utf8.h"
#include "game/game_manager.h"
#include "game/sfx.h"
#include "services/platform.h"
#include "text/localized_dropdown.h"
#include "text/localized_string.h"
#include "text/text_keys.h"
#include "ui/popup_settings_name.h"

namespace zumbly {

namespace {
// Does nothing when the object's own flag already matches, so repainting an unchanged state does
// not switch objects off and on.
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
  // The subscriptions made further down report changes only, so the present values are pushed
  // through the handlers by hand. A missing variable shows a default: switches on, English, full
  // motion, colour vision 0.
  OnBGMChanged(bgm ? bgm->Value() : true);
  OnSoundChanged(sound ? sound->Value() : true);
  OnVibrationChanged(vibration ? vibration->Value() : true);
  OnLanguageChanged(language ? language->Value() : Language::English);
  OnReducedMotionChanged(reducedMotion ? reducedMotion->Value() : false);
  OnColorVisionChanged(colorVision ? colorVision->Value() : 0);
  ShowColorVisionList(false);
  ShowNameMessage({});
  ShowName(ShownName());
  if (nameOkButton) SetActive(nameOkButton, false);

  // Binds a button to the value it sets, not to a toggle: the button shown "on" sets false, the
  // inactive one over it sets true. The repaint comes from the variable's own change event.
  auto press = [this](engine::Button* b, VariableBool* v, bool on) {
    if (b) subs_ += b->onClick().SubscribeLambda([this, v, on] { SetSwitch(v, on); });
  };
  press(bgmButton, bgm, false);
  press(bgmButtonInactive, bgm, true);
  press(soundButton, sound, false);
  press(soundButtonInactive, sound, true);
  press(vibrationButton, vibration, false);
  press(vibrationButtonInactive, vibration, true);
  press(reducedMotionButton, reducedMotion, false);
  press(reducedMotionButtonInactive, reducedMotion, true);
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
  // The index is captured by value, since each handler runs long after the loop has ended. The
  // choice goes through the drop-down, whose change event leads to OnDropdownSelectedChange and
  // from there to the language variable.
  for (size_t i = 0; i < dropdownOptions.size(); ++i)
    if (dropdownOptions[i])
      subs_ += dropdownOptions[i]->onClick().SubscribeLambda([this, i] {
        ShowList(false);
        if (dropdown) dropdown->SetValue(static_cast<int>(i));
      });

  if (colorVisionButton)
    subs_ += colorVisionButton->onClick().SubscribeLambda([this] {
      PlaySfx("button");
      ShowColorVisionList(!(colorVisionList && colorVisionList->activeSelf()));
    });
  for (size_t i = 0; i < colorVisionOptions.size(); ++i)
    if (colorVisionOptions[i])
      subs_ += colorVisionOptions[i]->onClick().SubscribeLambda([this, i] {
        PlaySfx("button");
        ShowColorVisionList(false);
        OnColorVisionSelected(static_cast<int>(i));
      });

  if (nameField) {
    // A hook on the field rather than a subscription, so subs_.Clear() does not remove it; each
    // opening sets it anew.
    nameField->accept = [this](const std::string& typed) { return AcceptName(typed); };
    subs_ += nameField->onClick().SubscribeLambda([this] {
      // Whichever of this and the field's own handler runs first, the edit starts once here.
      if (nameOkButton ? nameOkButton->gameObject()->activeSelf() : nameField->isFocused()) return;
      PlaySfx("button");
      ShowNameMessage({});
      nameField->ActivateInputField();  // the field's own handler then finds it editing already
      // OK follows the field's real focus: if the field did not start editing, the button stays
      // hidden.
      if (nameOkButton) SetActive(nameOkButton, nameField->isFocused());
    });
    subs_ += nameField->onSubmit().Subscribe<&PopupSettings::OnNameSubmitted>(this);
    subs_ += nameField->onCancel().Subscribe<&PopupSettings::OnNameEditEnded>(this);
    subs_ += nameField->onValueChanged().SubscribeLambda([this](const std::string&) {
      if (nameField->isFocused()) ShowNameMessage({});  // typing again; a refusal's own restore keeps it
    });
    subs_ += nameField->onLimitReached().SubscribeLambda([this] { ShowNameMessage(keys::kSettingsNameTooLong); });
  }
  // OK lies in the field: its tap does not count as one elsewhere.
  if (nameOkButton) subs_ += nameOkButton->onClick().SubscribeLambda([this] {
    PlaySfx("button");
    if (nameField) nameField->Submit();
  });

  // While the player is typing, a change of the stored name must not overwrite the text;
  // OnNameEditEnded or OnNameSubmitted brings the row up to date afterwards.
  if (playerName)
    subs_ += playerName->OnValueChanged().SubscribeLambda([this](const std::string&) {
      if (nameField && !nameField->isFocused()) ShowName(ShownName());
    });
  if (reducedMotion) subs_ += reducedMotion->OnValueChanged().Subscribe<&PopupSettings::OnReducedMotionChanged>(this);
  if (colorVision) subs_ += colorVision->OnValueChanged().Subscribe<&PopupSettings::OnColorVisionChanged>(this);
  if (bgm) subs_ += bgm->OnValueChanged().Subscribe<&PopupSettings::OnBGMChanged>(this);
  if (sound) subs_ += sound->OnValueChanged().Subscribe<&PopupSettings::OnSoundChanged>(this);
  if (vibration) subs_ += vibration->OnValueChanged().Subscribe<&PopupSettings::OnVibrationChanged>(this);
  if (language) subs_ += language->OnValueChanged().Subscribe<&PopupSettings::OnLanguageChanged>(this);
}

void PopupSettings::OnDisable() {
  // Must come before the subscriptions are cleared: the field's cancel event runs OnNameEditEnded,
  // which hides OK and puts the shown name back.
  if (nameField) nameField->Cancel();  // a name left half typed is not taken
  subs_.Clear();
  ShowList(false);
  ShowColorVisionList(false);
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

// Only the upper button of each pair is toggled. Shown, it covers the "on" button and stands for
// off; hidden, it uncovers it.
void PopupSettings::OnBGMChanged(bool on) { SetActive(bgmButtonInactive, !on); }
void PopupSettings::OnSoundChanged(bool on) { SetActive(soundButtonInactive, !on); }
void PopupSettings::OnVibrationChanged(bool on) { SetActive(vibrationButtonInactive, !on); }
void PopupSettings::OnReducedMotionChanged(bool on) { SetActive(reducedMotionButtonInactive, !on); }

// ------------------------------------------------------------------ colour vision

void PopupSettings::OnColorVisionSelected(int vision) {
  if (vision < 0 || vision >= kColorVisionCount) {
    engine::Log::Warning("settings: no colour vision {} to choose; keeping the current one", vision);
    return;
  }
  // The art follows the variable: the pieces on the board, the next piece and the ring repaint.
  if (colorVision) colorVision->SetValue(vision);
}

void PopupSettings::OnColorVisionChanged(int vision) {
  if (!colorVisionCaption) return;
  // A stored value outside the range is captioned as choice 0, which keeps the index within
  // kSettingsColorVisions; the variable itself is not changed.
  const size_t i = vision >= 0 && vision < kColorVisionCount ? static_cast<size_t>(vision) : 0;
  if (auto* ls = colorVisionCaption->GetComponent<LocalizedString>()) {
    ls->SetText(keys::KeyRef(keys::kSettingsColorVisions[i]));
    ls->UpdateString();
  }
}

void PopupSettings::ShowColorVisionList(bool open) {
  if (colorVisionList && colorVisionList->activeSelf() != open) colorVisionList->SetActive(open);
}

// ------------------------------------------------------------------ the name

std::string PopupSettings::ShownName() const {
  // The services' own name is the one the boards show (a stored choice they refused is not).
  if (Platform* p = Platform::Instance())
    if (std::string n = p->PlayerName(); !n.empty()) return n;
  // Reached when there is no platform or it has no name yet. The result can be empty, when no
  // choice has been stored either.
  return playerName ? playerName->Value() : std::string();
}

// Refuses a name by returning false, with the message that fits the problem. The return after the
// switch covers a value outside the listed cases.
bool PopupSettings::AcceptName(const std::string& typed) {
  switch (CheckPlayerName(typed)) {
    case NameProblem::None:
      return true;
    case NameProblem::Empty:
      ShowNameMessage(keys::kSettingsNameEmpty);
      return false;
    case NameProblem::TooLong:
      ShowNameMessage(keys::kSettingsNameTooLong);
      return false;
    case NameProblem::BadCharacter:
      ShowNameMessage(keys::kSettingsNameBadCharacter);
      return false;
  }
  return false;
}

void PopupSettings::OnNameSubmitted(const std::string& typed) {
  if (nameOkButton) SetActive(nameOkButton, false);
  std::string name;
  // Checked once more for its second result: the name as the checker hands it back, not the typed
  // text, is what gets compared, shown, stored and sent.
  CheckPlayerName(typed, &name);
  const std::string before = ShownName();
  // Nothing to rename, so no request goes out; the row is still rewritten, in case the typed text
  // differed from the checked name.
  if (name == before) {
    ShowName(name);
    return;
  }
  // Shown at once, before anybody has confirmed it; the branches below put the old name back if it
  // cannot be kept.
  ShowName(name);
  Platform* platform = Platform::Instance();
  if (!platform || !platform->Authenticated()) {
    if (!playerName) {
      engine::Log::Warning("settings: nobody is signed in to take the name \"{}\"; keeping \"{}\"", name, before);
      ShowName(before);
      return;
    }
    // Nobody signed in to rename: the services take the stored choice at their next sign-in.
    playerName->SetValue(name);
    engine::Log::Info("settings: the player name is now \"{}\" (for the next sign-in)", name);
    return;
  }
  // The callback holds a raw `this`, so it needs a sign that the popup still exists. alive_ is a
  // member and dies with the popup, which makes this weak pointer expire; capturing a shared one
  // would keep the flag alive and defeat the test. Any new code in the callback that touches the
  // popup belongs after that test.
  std::weak_ptr<bool> alive = alive_;
  platform->SetPlayerName(name, [this, alive, name, before](bool ok, const std::string& now) {
    if (alive.expired()) return;
    if (ok) {
      // While the popup is open, this also runs the playerName listener, which redraws the row
      // from ShownName(). The ShowName below comes after it, so the name from the answer has the
      // last word.
      if (playerName) playerName->SetValue(name);  // stored with the settings
      engine::Log::Info("settings: the player name is now \"{}\"", now.empty() ? name : now);
      ShowName(now.empty() ? name : now);
    } else {
      // A refusal leaves the stored choice untouched. The row goes back to the name the services
      // report, or to the one shown before the edit when they report none.
      ShowNameMessage(keys::kSettingsNameTaken);
      ShowName(now.empty() ? before : now);
    }
  });
}

void PopupSettings::OnNameEditEnded() {
  if (nameOkButton) SetActive(nameOkButton, false);
  ShowName(ShownName());
}

void PopupSettings::ShowName(const std::string& name) {
  if (!nameField) return;
  // Set without notifying, so that putting a name back does not count as typing.
  if (nameField->text() != name) nameField->SetTextWithoutNotify(name);
}

// Works out the largest size from maxSize downwards at which the text fits, by drawing the text
// and measuring the result. A missing canvas counts as scale 1; with no fonts, no text or no rect
// the label simply gets maxSize.
void FitTextWidth::Fit() {
  if (!label) return;
  const engine::RectTransform* rt = label->rectTransform();
  const engine::Canvas* canvas = rt ? rt->canvas() : nullptr;
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  // Runs every frame from LateUpdate, and measuring draws the whole text, so it is skipped while
  // text and scale are the same as last time. Other changes, such as to the label's width or
  // boldness, do not trigger a new fit by themselves.
  if (!first_ && label->text == fitted_ && scale == fittedScale_) return;
  // Has to be read before the first fit, because the fit overwrites fontSize; read later, a
  // shrunken size would become the maximum.
  if (first_ && maxSize <= 0) maxSize = label->fontSize;
  first_ = false;
  fitted_ = label->text;
  fittedScale_ = scale;
  // Starts from the maximum each time, not from the current size, so a label shrunk for a long
  // text grows back for a short one.
  int size = maxSize;
  const engine::FontChain& fonts = engine::UiFontChain();
  if (rt && !fonts.empty() && !label->text.empty() && scale > 0) {
    // As the drawing does: the pixel size and the room both in whole pixels of the window.
    const int room = static_cast<int>(std::floor(rt->sizeDelta.x * scale));
    auto widthAt = [&](int points) {
      engine::TextRasterStyle style;
      style.pointSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(points) * scale)));
      style.bold = label->bold;
      const std::shared_ptr<engine::Texture> t = engine::RasterizeText(label->text, fonts, engine::Color::White(), style);
      // A text that could not be drawn counts as width 0, so it fits and keeps the maximum size.
      return t ? t->width : 0;
    };
    const int wide = widthAt(maxSize);
    if (wide > room) {
      // A first guess by proportion, then single steps down: with maxSize 40, a width of 500 and
      // room for 400 the guess is 40 * 400 / 500 = 32. If 32 still measures too wide, 31 is tried,
      // and so on. At minSize the loop stops even if the text is still wider than the room.
      size = std::max(minSize, static_cast<int>(static_cast<float>(maxSize) * static_cast<float>(room) / static_cast<float>(wide)));
      while (size > minSize && widthAt(size) > room) --size;
    }
  }
  if (label->fontSize != size) {
    label->fontSize = size;
    // fontSize is written directly here, so the label's version is raised along with it, and only
    // when the size really changed.
    ++label->version;
  }
}

// A refusal stays while the player mends the name; once the edit has ended it goes after a few
// seconds, as it lies over the row below.
void PopupSettings::Update() {
  if (nameMessageKey_.empty() || (nameField && nameField->isFocused())) return;
  // The time runs from when the message was shown, not from the end of the edit. A message shown 6
  // seconds before the edit ends goes at the next update; one brought by a late answer, with
  // nobody typing, stays its full 4 seconds.
  if (engine::Time::unscaledTime() - nameMessageAt_ >= kNameMessageSeconds) ShowNameMessage({});
}

void PopupSettings::ShowNameMessage(std::string_view key) {
  // An empty key means hide. Key and time are kept even without the widgets, since Update and
  // nameMessageKey() read them. When hiding, the label keeps its old text, which is not seen.
  nameMessageKey_ = std::string(key);
  nameMessageAt_ = engine::Time::unscaledTime();
  if (nameMessageText && !key.empty())
    if (auto* ls = nameMessageText->GetComponent<LocalizedString>()) {
      ls->SetText(keys::KeyRef(key));
      ls->UpdateString();
    }
  if (nameMessage && nameMessage->activeSelf() != !key.empty()) nameMessage->SetActive(!key.empty());
}

void PopupSettings::OnLanguageChanged(Language lang) {
  if (dropdown) {
    // Set without notifying: the change came from the language variable, and a notification would
    // send it back there through OnDropdownSelectedChange.
    dropdown->SetValueWithoutNotify(static_cast<int>(lang));
    dropdown->RefreshShownValue();
  }
  Mirror(lang);
}

void PopupSettings::OnDropdownSelectedChange(int lang) {
  // Checked before the cast, so that the variable never receives a Language outside the list from
  // here.
  if (lang < 0 || lang >= kLanguageCount) {
    engine::Log::Warning("settings: no language {} to choose; keeping the current one", lang);
    return;
  }
  if (language) language->SetValue(static_cast<Language>(lang));
}

// The options are the languages' own names, so each is readable to whoever speaks it.
void PopupSettings::FillDropdown() {
  if (!dropdown) return;
  // The options are added once and kept for later openings. Their order must stay that of the
  // Language values, because an option's index is cast straight to a Language.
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
  // The left-to-right positions are recorded once, before the first flip, and recorded again only
  // if the number of elements changes. The elements must stand in their left-to-right places at
  // that moment.
  if (mirroredX_.size() != mirrored.size()) {
    mirroredX_.clear();
    for (engine::RectTransform* rt : mirrored) mirroredX_.push_back(rt ? rt->anchoredPosition.x : 0.0f);
  }
  rtl_ = IsRightToLeft(lang);
  // Computed from the recorded x, not the current one, so repeated calls do not flip back and
  // forth: a recorded -120 becomes 120 in Arabic however often this runs, and -120 again in
  // English.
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
  // An unset key gives an empty string without a table lookup.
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
    // Without a game manager the sum goes straight into the shared variable: 1200 becomes 6200.
    coin->SetValue(coin->Value() + kCoinsAdded);
  }
  engine::Log::Info("debug: {} coins added", kCoinsAdded);
}

// The record starts again (the device keeps its id), here and in the cloud.
void PopupDebug::ResetRecord() {
  PlaySfx("button");
  if (!cloudData) return;
  // Starts from default values, so a field added to the record later is reset too unless it is
  // copied here as DeviceId is.
  CloudDataFormat fresh;
  fresh.DeviceId = cloudData->DeviceId;
  cloudData->SetData(fresh);
  cloudData->Save();
  // Raised by hand with the new best score of 0, once the fresh record is in place, so a listener
  // that reads the record back finds the new data.
  cloudData->OnMaxscoreChanged().Invoke(0);
  engine::Log::Info("debug: the player record was reset");
  ShowRecord();
}

void PopupDebug::ShowRecord() {
  // A snapshot of the moment: the text is rewritten on opening, after a reset and by its button,
  // but AddCoins does not refresh it.
  if (recordText && cloudData) recordText->SetText(cloudData->ToString());
}

}  // namespace zumbly
