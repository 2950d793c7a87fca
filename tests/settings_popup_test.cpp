// The settings popup and the debug popup over a real board scene, headless: the switches and what
// follows them, the language list (every visible text at once, right to left for Arabic), retry,
// save-and-quit, and the debug tools.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "audio/audio_manager.h"
#include "content/desktop_game.h"
#include "content/hud_content.h"
#include "engine/sdl_backend.h"
#include "content/popup_content.h"
#include "data/cloud_data.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/haptics.h"
#include "engine/prefs.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/sfx.h"
#include "support/popups_fixture.h"
#include "presentation/tabs.h"
#include "text/localization.h"
#include "text/localization_table.h"
#include "text/localized_dropdown.h"
#include "text/localized_string.h"
#include "text/text_keys.h"
#include "ui/popup_settings.h"
#include "ui/popup_settings_name.h"
#include "ui/popup_ranking.h"
#include "services/local_platform.h"
#include "services/platform.h"
#include "engine/input.h"
#include "engine/utf8.h"
#include "engine/font.h"
#include "data/accessibility.h"
#include "ui/popup_shop.h"
#include "ui/popups.h"

using namespace zumbly;

namespace {

using zumbly::testing::Texts;

std::string In(Language l, std::string_view key) { return LocalizedString::Parse(&Texts(), keys::KeyRef(key), l); }

struct SettingsScene : zumbly::testing::PopupsFixture {
  // `player`: a local player named as on the command line; empty: the machine's own.
  explicit SettingsScene(const std::string& player = {})
      : PopupsFixture(5, [player](GameAssets& a) { a.services.player = player; }) {
    SettingManager::Instance()->Load();  // from the empty store: saving starts
  }
  PopupSettings* Open() {
    PopupManager::Instance()->OpenPopup(PopupKind::PopupSettings);
    Frames(2);
    return popups.settings;
  }
  void Tap(engine::Button* b) {
    ASSERT_TRUE(b->gameObject()->activeInHierarchy()) << b->gameObject()->name();
    PopupsFixture::Tap(b);
  }
  static bool Shown(engine::Component* c) { return c->gameObject()->activeInHierarchy(); }
  // Taps somewhere on the panel that is no control (between the share button and the border).
  void TapPanel() {
    engine::Vector3 at = popups.settings->shareButton->GetComponent<engine::RectTransform>()->ScreenPosition();
    TapScreen({at.x + 120, at.y});
  }
  // Text typed before the next frame.
  void Type(std::initializer_list<engine::TextInputEvent> events) {
    for (const auto& e : events) engine::Input::AddTextEvent(e);
    Frames(1);
  }
  void ClearName() {
    for (size_t i = engine::DecodeUtf8(popups.settings->nameField->text()).size(); i > 0; --i)
      engine::Input::AddTextEvent({engine::TextEdit::Backspace, {}});
    Frames(1);
  }
};

engine::TextInputEvent Chars(const char* s) { return {engine::TextEdit::Insert, s}; }
engine::TextInputEvent Key(engine::TextEdit e) { return {e, {}}; }

}  // namespace

TEST(SettingsPopup, SwitchesFollowTheStoredVariablesAndTheAudioFollowsThem) {
  SettingsScene s;
  s.assets.bgm.SetValue(false);
  PopupSettings* p = s.Open();
  // Music off: its "off" switch lies over the "on" one; the others are on.
  EXPECT_TRUE(SettingsScene::Shown(p->bgmButtonInactive));
  EXPECT_FALSE(SettingsScene::Shown(p->soundButtonInactive));
  EXPECT_FALSE(SettingsScene::Shown(p->vibrationButtonInactive));

  AudioManager* audio = AudioManager::Instance();
  ASSERT_NE(audio, nullptr);
  s.Tap(p->bgmButtonInactive);
  EXPECT_TRUE(s.assets.bgm.Value());
  EXPECT_FALSE(SettingsScene::Shown(p->bgmButtonInactive));
  EXPECT_TRUE(audio->IsBgmOn());
  ASSERT_NE(audio->bgmPlayer, nullptr);
  EXPECT_TRUE(audio->bgmPlayer->isPlaying());
  EXPECT_EQ(engine::PlayerPrefs::GetInt("BGM", -1), 1);

  // Sound off: the click comes after the switch, so it is not heard; on again, it is.
  ClearRequestedSfx();
  s.Tap(p->soundButton);
  EXPECT_FALSE(s.assets.sound.Value());
  EXPECT_FALSE(audio->IsSoundOn());
  EXPECT_TRUE(SettingsScene::Shown(p->soundButtonInactive));
  EXPECT_EQ(RequestedSfx(), std::vector<std::string>{"button"});
  s.Tap(p->soundButtonInactive);
  EXPECT_TRUE(audio->IsSoundOn());
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Sound", -1), 1);

  // Vibration: off silences the controller's buzz; on again gives one to the haptics stand-in.
  s.Tap(p->vibrationButton);
  EXPECT_FALSE(s.assets.vibration.Value());
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Vibration", -1), 0);
  engine::Haptics::Clear();
  s.gm->Vibrate(10);
  EXPECT_TRUE(engine::Haptics::Calls().empty());
  s.Tap(p->vibrationButtonInactive);
  EXPECT_EQ(engine::Haptics::Calls().size(), 1u);

  // A change made elsewhere while open moves the switch.
  s.assets.sound.SetValue(false);
  EXPECT_TRUE(SettingsScene::Shown(p->soundButtonInactive));
}

TEST(SettingsPopup, TheLanguageListSwitchesEveryVisibleTextAtOnceAndReadsRightToLeftInArabic) {
  SettingsScene s;
  PopupSettings* p = s.Open();
  ASSERT_EQ(p->dropdownOptions.size(), static_cast<size_t>(kLanguageCount));
  for (int i = 0; i < kLanguageCount; ++i)
    EXPECT_EQ(p->dropdownOptionLabels[static_cast<size_t>(i)]->text,
              LocalizedDropdown::Parse(&Texts(), static_cast<Language>(i), std::string(keys::kLanguageName)));
  EXPECT_EQ(p->dropdown->captionText->text, "English");
  const float labelX = p->alignedStart[0]->rectTransform()->anchoredPosition.x;

  // The current language again: nothing changes and nothing is written.
  int changes = 0;
  engine::Subscription watch = s.assets.language.OnValueChanged().SubscribeLambda([&](Language) { ++changes; });
  engine::PlayerPrefs::DeleteKey("Language");
  s.Tap(p->dropdownButton);
  s.Tap(p->dropdownOptions[0]);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("Language"));

  s.Tap(p->dropdownButton);
  ASSERT_TRUE(p->dropdownList->activeSelf());
  s.Tap(p->dropdownOptions[static_cast<size_t>(Language::Arabic)]);
  EXPECT_FALSE(p->dropdownList->activeSelf());
  EXPECT_EQ(s.assets.language.Value(), Language::Arabic);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Language", -1), static_cast<int>(Language::Arabic));
  // The popup, the HUD and the shop, all at once.
  EXPECT_EQ(p->alignedStart[0]->text, In(Language::Arabic, keys::kSettingsName));
  EXPECT_EQ(p->alignedStart[1]->text, In(Language::Arabic, keys::kSettingsMusic));
  EXPECT_EQ(p->dropdown->captionText->text, "العربية");
  EXPECT_EQ(p->playButton->gameObject()->GetComponentInChildren<engine::Text>()->text, In(Language::Arabic, keys::kSettingsResume));
  std::vector<engine::Text*> hudTexts;
  s.hud.canvas->gameObject()->GetComponentsInChildren(hudTexts, true);
  bool sawBest = false;
  for (engine::Text* t : hudTexts) sawBest = sawBest || t->text == In(Language::Arabic, keys::kBest);
  EXPECT_TRUE(sawBest);
  // The shop, hidden until now, shows in the new language when it opens.
  PopupManager::Instance()->OpenPopup(PopupKind::PopupShop);
  s.Frames(1);
  EXPECT_EQ(s.popups.shop->tabControl->tabs[0]->text->text, In(Language::Arabic, keys::kShopSkinTab));
  PopupManager::Instance()->ClosePopup(PopupKind::PopupShop);
  // Rows read from the right.
  EXPECT_TRUE(p->rightToLeft());
  EXPECT_EQ(p->alignedStart[0]->rectTransform()->anchoredPosition.x, -labelX);
  EXPECT_EQ(p->alignedStart[0]->alignment, engine::TextAnchor::MiddleRight);

  // Changed elsewhere while open: the selection follows; back to a left-to-right language.
  s.assets.language.SetValue(Language::Japanese);
  EXPECT_EQ(p->dropdown->value(), static_cast<int>(Language::Japanese));
  EXPECT_EQ(p->dropdown->captionText->text, "日本語");
  EXPECT_FALSE(p->rightToLeft());
  EXPECT_EQ(p->alignedStart[0]->rectTransform()->anchoredPosition.x, labelX);
}

TEST(SettingsPopup, ResumeRetryAndSaveAndQuit) {
  SettingsScene s;
  PopupSettings* p = s.Open();
  EXPECT_EQ(s.gm->pauseCount(), 1);
  s.Tap(p->playButton);
  EXPECT_FALSE(p->IsOpen());
  EXPECT_EQ(s.gm->pauseCount(), 0);

  s.assets.score.SetValue(1234);
  s.Open();
  s.Tap(p->retryButton);
  EXPECT_FALSE(p->IsOpen());
  EXPECT_EQ(s.assets.score.Value(), 0);

  s.Open();
  engine::PlayerPrefs::DeleteKey("GameData");
  s.Tap(p->saveAndQuitButton);
  EXPECT_TRUE(s.engine.quitRequested());
  EXPECT_TRUE(engine::PlayerPrefs::HasKey("GameData"));
}

TEST(DebugPopup, AddsCoinsAndResetsAndShowsTheRecord) {
  SettingsScene s;
  s.assets.cloudData.MaxScore = 4321;
  s.assets.cloudData.ClearCount = 9;
  s.assets.cloudData.DeviceId = "device-1";
  PopupManager::Instance()->OpenPopup(PopupKind::PopupDebug);
  s.Frames(2);
  PopupDebug* d = s.popups.debug;
  EXPECT_NE(d->recordText->text.find("max score: 4321"), std::string::npos) << d->recordText->text;
  const int before = s.assets.coin.Value();
  s.Tap(d->addCoinButton);
  EXPECT_EQ(s.assets.coin.Value(), before + PopupDebug::kCoinsAdded);
  EXPECT_EQ(s.hud.inGame->shownCoins(), before + PopupDebug::kCoinsAdded);
  s.Tap(d->resetRecordButton);
  EXPECT_EQ(s.assets.cloudData.MaxScore, 0);
  EXPECT_EQ(s.assets.cloudData.ClearCount, 0);
  EXPECT_EQ(s.assets.cloudData.DeviceId, "device-1");
  EXPECT_NE(d->recordText->text.find("max score: 0"), std::string::npos);
  EXPECT_EQ(s.hud.maxScoreText->text, "0");
  // The local copy holds the reset record.
  CloudDataFormat stored;
  ASSERT_TRUE(CloudData::FromJson(engine::PlayerPrefs::GetString(CloudData::kPrefsKey), stored));
  EXPECT_EQ(stored.MaxScore, 0);
  s.Tap(d->closeButton);
  EXPECT_FALSE(d->IsOpen());
}

TEST(SettingsPopup, EscapeIsThePauseScreenAndF12TheDebugTools) {
  SettingsScene s;
  PopupManager& pm = *PopupManager::Instance();
  HandleDesktopKey(engine::SdlBackend::kKeyEscape);
  EXPECT_TRUE(pm.IsOpenPopup(PopupKind::PopupSettings));
  EXPECT_EQ(s.gm->pauseCount(), 1);
  HandleDesktopKey(engine::SdlBackend::kKeyEscape);
  EXPECT_FALSE(PopupManager::IsAnyPopupOpen());
  EXPECT_EQ(s.gm->pauseCount(), 0);
  // Over the shop Escape closes the shop, and does not hide the settings under it.
  pm.OpenPopup(PopupKind::PopupShop);
  HandleDesktopKey(engine::SdlBackend::kKeyEscape);
  EXPECT_FALSE(PopupManager::IsAnyPopupOpen());
  // An alert waits for its answer.
  pm.OpenPopup(PopupKind::PopupAlert);
  HandleDesktopKey(engine::SdlBackend::kKeyEscape);
  EXPECT_TRUE(pm.IsOpenPopup(PopupKind::PopupAlert));
  EXPECT_FALSE(pm.IsOpenPopup(PopupKind::PopupSettings));
  pm.ClosePopup(PopupKind::PopupAlert);
  HandleDesktopKey(engine::SdlBackend::kKeyF12);
  EXPECT_TRUE(pm.IsOpenPopup(PopupKind::PopupDebug));
  HandleDesktopKey(engine::SdlBackend::kKeyF12);
  EXPECT_FALSE(pm.IsOpenPopup(PopupKind::PopupDebug));
}

TEST(SettingsPopup, TheNameIsEditedInPlaceAndReachesTheServicesTheSettingsAndTheRankings) {
  SettingsScene s;
  Platform& platform = *Platform::Instance();
  ASSERT_TRUE(platform.Authenticated());
  platform.ReportLeaderboard(platform.ScoreLeaderboardId(), 900, nullptr);
  // The rankings opened once: their first refresh has loaded the player's profile.
  PopupManager::Instance()->OpenPopup(PopupKind::PopupRanking);
  s.Frames(3);
  PopupRanking* ranking = s.popups.ranking;
  const std::string before = platform.PlayerName();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ranking->tabPages[0]->myRankItem->nickname->text, before);
  PopupManager::Instance()->ClosePopup(PopupKind::PopupRanking);

  PopupSettings* p = s.Open();
  EXPECT_EQ(p->nameField->text(), before);
  EXPECT_FALSE(SettingsScene::Shown(p->nameOkButton));
  s.Tap(p->nameField);
  ASSERT_TRUE(p->nameField->isFocused());
  EXPECT_TRUE(engine::Input::textInputActive());
  EXPECT_TRUE(SettingsScene::Shown(p->nameOkButton));
  s.ClearName();
  s.Type({Chars("  Zoë 名前")});
  s.Type({Key(engine::TextEdit::Backspace)});  // the three bytes of 前 go at once
  EXPECT_EQ(p->nameField->text(), "  Zoë 名");
  s.Type({Chars("字  "), Key(engine::TextEdit::Submit)});

  EXPECT_FALSE(p->nameField->isFocused());
  EXPECT_FALSE(engine::Input::textInputActive());
  EXPECT_FALSE(SettingsScene::Shown(p->nameOkButton));
  EXPECT_EQ(p->nameField->text(), "Zoë 名字");  // trimmed
  EXPECT_EQ(platform.PlayerName(), "Zoë 名字");
  EXPECT_EQ(s.assets.playerName.Value(), "Zoë 名字");
  EXPECT_EQ(engine::PlayerPrefs::GetString("PlayerName", ""), "Zoë 名字");
  EXPECT_EQ(p->nameMessageKey(), "");
  // Both pages' pinned rows, at once.
  for (RankScrollView* page : ranking->tabPages) EXPECT_EQ(page->myRankItem->nickname->text, "Zoë 名字");

  // OK ends an edit as Enter does; the same name again asks nothing of the services.
  s.Tap(p->nameField);
  s.Type({Chars("!")});
  s.Type({Key(engine::TextEdit::Backspace)});
  s.Tap(p->nameOkButton);
  EXPECT_FALSE(p->nameField->isFocused());
  EXPECT_EQ(platform.PlayerName(), "Zoë 名字");
}

// A player named on the command line renames only that player: the machine's stored choice,
// which its own player takes at sign-in, stays as it was and is not what the row shows.
TEST(SettingsPopup, ANamedPlayersRenameIsNotTheMachinesChoice) {
  SettingsScene s("bob");
  s.assets.playerName.SetValue("ann");  // the machine's player chose this before
  Platform& platform = *Platform::Instance();
  ASSERT_TRUE(platform.Authenticated());
  ASSERT_EQ(platform.PlayerName(), "bob");
  PopupSettings* p = s.Open();
  EXPECT_EQ(p->nameField->text(), "bob");
  s.Tap(p->nameField);
  s.ClearName();
  s.Type({Chars("Robert"), Key(engine::TextEdit::Submit)});
  EXPECT_EQ(platform.PlayerName(), "Robert");
  EXPECT_EQ(p->nameField->text(), "Robert");
  EXPECT_EQ(s.assets.playerName.Value(), "ann");
  EXPECT_EQ(engine::PlayerPrefs::GetString("PlayerName", ""), "ann");
}

TEST(SettingsPopup, EscapeCancelsTheNameAndLeavesThePauseScreenOpen) {
  SettingsScene s;
  HandleDesktopKey(engine::SdlBackend::kKeyEscape);  // the pause screen
  PopupSettings* p = s.popups.settings;
  ASSERT_TRUE(p->IsOpen());
  s.Frames(2);
  const std::string before = p->nameField->text();
  s.Tap(p->nameField);
  s.Type({Chars("xyz")});
  EXPECT_EQ(p->nameField->text(), before + "xyz");
  // The window sends Escape to the text while a field edits (see the text input tests).
  s.Type({Key(engine::TextEdit::Cancel)});
  EXPECT_EQ(p->nameField->text(), before);
  EXPECT_FALSE(engine::Input::textInputActive());
  EXPECT_TRUE(p->IsOpen());
  EXPECT_EQ(s.gm->pauseCount(), 1);
  EXPECT_EQ(s.assets.playerName.Value(), "");
  // Closing the popup with an edit open takes nothing either.
  s.Tap(p->nameField);
  s.Type({Chars("abc")});
  PopupManager::Instance()->ClosePopup(PopupKind::PopupSettings);
  EXPECT_FALSE(engine::Input::textInputActive());
  EXPECT_EQ(Platform::Instance()->PlayerName(), before);
}

TEST(PlayerNameCheck, LettersOfEveryScriptDigitsAndAFewSignsOnly) {
  struct Case {
    const char* typed;
    NameProblem problem;
    const char* kept;
  };
  const std::string longest(kMaxPlayerNameChars, 'x');
  const std::string tooLong = longest + "y";
  const Case cases[] = {
      {"  Zoë   Ann  ", NameProblem::None, "Zoë Ann"},
      {"名前\u3000太郎", NameProblem::None, "名前 太郎"},  // a Japanese keyboard's space
      {"राहुल", NameProblem::None, "राहुल"},            // Devanagari vowel signs follow their letters
      {"محمد_٣٤", NameProblem::None, "محمد_٣٤"},       // Arabic-Indic digits
      {"Ли.Мин-1", NameProblem::None, "Ли.Мин-1"},
      {longest.c_str(), NameProblem::None, longest.c_str()},
      {"", NameProblem::Empty, ""},
      {" \u3000 ", NameProblem::Empty, ""},
      {tooLong.c_str(), NameProblem::TooLong, tooLong.c_str()},
      {"Zoë!", NameProblem::BadCharacter, "Zoë!"},
      {"a\x01" "b", NameProblem::BadCharacter, "a\x01" "b"},
      {"\u0301a", NameProblem::BadCharacter, "\u0301a"},  // a mark with no letter under it
      {"a\u263A", NameProblem::BadCharacter, "a\u263A"},
      {"\xC0\x80x", NameProblem::BadCharacter, "\uFFFD\uFFFDx"},  // an overlong NUL, each byte refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string kept;
    EXPECT_EQ(CheckPlayerName(c.typed, &kept), c.problem);
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(SettingsPopup, ARefusedNameSaysWhyInThePlayersLanguageAndKeepsTheOldOne) {
  SettingsScene s;
  s.assets.language.SetValue(Language::Arabic);
  PopupSettings* p = s.Open();
  const std::string before = p->nameField->text();

  s.Tap(p->nameField);
  s.ClearName();
  s.Type({Chars("Zoë!"), Key(engine::TextEdit::Submit)});
  EXPECT_TRUE(p->nameField->isFocused()) << "Enter on a refused name leaves the player to mend it";
  EXPECT_EQ(p->nameMessageKey(), keys::kSettingsNameBadCharacter);
  EXPECT_TRUE(SettingsScene::Shown(p->nameMessageText));
  EXPECT_EQ(p->nameMessageText->text, In(Language::Arabic, keys::kSettingsNameBadCharacter));
  s.Type({Key(engine::TextEdit::Backspace)});
  EXPECT_FALSE(SettingsScene::Shown(p->nameMessageText)) << "typing again hides it";

  // Blanks only, and a tap elsewhere: the old name comes back, the message stays.
  s.ClearName();
  s.Type({Chars("   ")});
  s.TapPanel();
  EXPECT_FALSE(p->nameField->isFocused());
  EXPECT_EQ(p->nameField->text(), before);
  EXPECT_EQ(p->nameMessageKey(), keys::kSettingsNameEmpty);
  EXPECT_TRUE(SettingsScene::Shown(p->nameMessageText));
  s.Frames(static_cast<int>(PopupSettings::kNameMessageSeconds * 60) + 5);  // it lies over the row below: it goes
  EXPECT_FALSE(SettingsScene::Shown(p->nameMessageText));

  // Typing past 24 characters stops there and says so.
  s.Tap(p->nameField);
  EXPECT_FALSE(SettingsScene::Shown(p->nameMessageText));
  s.ClearName();
  s.Type({Chars("abcdefghijklmnopqrstuvwxyz")});
  EXPECT_EQ(p->nameField->text(), "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(p->nameMessageKey(), keys::kSettingsNameTooLong);
  s.Type({Key(engine::TextEdit::Cancel)});

  // Another local player's name: the services refuse it and nothing is stored.
  auto* local = dynamic_cast<LocalPlatform*>(Platform::Instance()->Backend());
  ASSERT_NE(local, nullptr);
  local->Import({{"other", 10, 0}});
  s.Tap(p->nameField);
  s.ClearName();
  s.Type({Chars("player other"), Key(engine::TextEdit::Submit)});
  EXPECT_FALSE(p->nameField->isFocused());
  EXPECT_EQ(p->nameMessageKey(), keys::kSettingsNameTaken);
  EXPECT_EQ(p->nameField->text(), before);
  EXPECT_EQ(Platform::Instance()->PlayerName(), before);
  EXPECT_EQ(s.assets.playerName.Value(), "");
}

TEST(SettingsPopup, ColourVisionAndReducedMotionAreBoundToTheStoredSettings) {
  SettingsScene s;
  s.assets.reducedMotion.SetValue(true);
  PopupSettings* p = s.Open();
  EXPECT_FALSE(SettingsScene::Shown(p->reducedMotionButtonInactive));
  s.Tap(p->reducedMotionButton);
  EXPECT_FALSE(s.assets.reducedMotion.Value());
  EXPECT_TRUE(SettingsScene::Shown(p->reducedMotionButtonInactive));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ReducedMotion", -1), 0);
  s.Tap(p->reducedMotionButtonInactive);
  EXPECT_TRUE(s.assets.reducedMotion.Value());
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ReducedMotion", -1), 1);

  EXPECT_EQ(p->colorVisionCaption->text, In(Language::English, keys::kSettingsColorVisions[0]));
  EXPECT_FALSE(SettingsScene::Shown(p->colorVisionOptions[0]));
  s.Tap(p->colorVisionButton);
  ASSERT_TRUE(SettingsScene::Shown(p->colorVisionOptions[2]));
  s.Tap(p->colorVisionOptions[2]);
  EXPECT_FALSE(SettingsScene::Shown(p->colorVisionOptions[2]));
  EXPECT_EQ(s.assets.colorVision.Value(), static_cast<int>(ColorVision::BlueYellow));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ColorVision", -1), static_cast<int>(ColorVision::BlueYellow));
  EXPECT_EQ(p->colorVisionCaption->text, In(Language::English, keys::kSettingsColorVisions[2]));
  // The caption follows the language, and a change made elsewhere.
  s.assets.language.SetValue(Language::Korean);
  EXPECT_EQ(p->colorVisionCaption->text, In(Language::Korean, keys::kSettingsColorVisions[2]));
  s.assets.colorVision.SetValue(static_cast<int>(ColorVision::Off));
  EXPECT_EQ(p->colorVisionCaption->text, In(Language::Korean, keys::kSettingsColorVisions[0]));
}

// Every row's label, the colour-vision and language captions and the refusal notes read on one
// line in all eighteen languages, at a size still easy to read: long words shrink a little, none
// wraps. Checked as the window draws them, in whole pixels, at the reference size and at half of
// it (where "Visión del color" and "Bahasa Indonesia" once wrapped).
TEST(SettingsPopup, EveryLabelFitsItsRowOnOneLineInEveryLanguage) {
  SettingsScene s;
  PopupSettings* p = s.Open();
  std::vector<engine::Text*> labels(p->alignedStart.begin(), p->alignedStart.end());
  labels.push_back(p->colorVisionCaption);
  labels.push_back(p->dropdown->captionText);
  labels.push_back(p->nameMessageText);
  for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}}) {
    engine::Screen::SetSize(w, h);
    for (int l = 0; l < kLanguageCount; ++l) {
      s.assets.language.SetValue(static_cast<Language>(l));
      for (int round = 0; round < 3; ++round) {
        const std::string_view notes[3] = {keys::kSettingsNameBadCharacter, keys::kSettingsNameTaken, keys::kSettingsNameTooLong};
        if (auto* ls = p->nameMessageText->GetComponent<LocalizedString>()) ls->SetText(keys::KeyRef(notes[round])), ls->UpdateString();
        p->colorVision->SetValue(round);
        s.Frames(1);
        for (engine::Text* t : labels) {
          SCOPED_TRACE(t->text);
          auto* fit = t->GetComponent<FitTextWidth>();
          ASSERT_NE(fit, nullptr);
          fit->Fit();
          EXPECT_GE(t->fontSize, 26) << "language " << l;
          const zumbly::testing::LabelWidths widths = zumbly::testing::MeasureLabel(*t);
          ASSERT_GE(widths.drawn, 0);
          EXPECT_LE(widths.drawn, widths.box) << "language " << l << " at " << w << "x" << h;
        }
      }
    }
  }
}
