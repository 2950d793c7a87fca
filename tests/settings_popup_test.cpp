// The settings popup and the debug popup over a real board scene, headless: the switches and what
// follows them, the language list (every visible text at once, right to left for Arabic), retry,
// save-and-quit, and the debug tools.
#include <gtest/gtest.h>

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
#include "support/ingame_fixture.h"
#include "presentation/tabs.h"
#include "text/localization.h"
#include "text/localization_table.h"
#include "text/localized_dropdown.h"
#include "text/localized_string.h"
#include "text/text_keys.h"
#include "ui/popup_settings.h"
#include "ui/popup_shop.h"
#include "ui/popups.h"

using namespace zumbly;

namespace {

const GoogleSheetTable& Texts() {
  static GoogleSheetTable* table = [] {
    auto* t = new GoogleSheetTable;
    LoadLocalizationTable(*t);
    return t;
  }();
  return *table;
}

std::string In(Language l, std::string_view key) { return LocalizedString::Parse(&Texts(), keys::KeyRef(key), l); }

struct Holder {
  Hud hud;
  Popups popups;
};

struct SettingsScene : Holder, zumbly::testing::InGameFixture {
  SettingsScene()
      : InGameFixture(5, [this] {
          BuildServices(assets);
          if (!Localization::Instance())
            engine::GameObject::Create("Localization")->AddComponent<Localization>()->currentLanguage = &assets.language;
          hud = BuildHud(assets, SpriteLibrary::Shared(), &Texts());
          popups = BuildPopups(assets, SpriteLibrary::Shared(), &Texts());
          scene.controller->inGame = hud.inGame;
        }) {
    PopupManager::Instance()->SetContainer(popups.container);
    SettingManager::Instance()->Load();  // from the empty store: saving starts
  }
  PopupSettings* Open() {
    PopupManager::Instance()->OpenPopup(PopupKind::PopupSettings);
    Frames(2);
    return popups.settings;
  }
  void Tap(engine::Button* b) {
    ASSERT_TRUE(b->gameObject()->activeInHierarchy()) << b->gameObject()->name();
    engine::Vector3 at = b->GetComponent<engine::RectTransform>()->ScreenPosition();
    finger.pos = {at.x, at.y};
    finger.down = true;
    Frames(1);
    finger.down = false;
    Frames(1);
  }
  static bool Shown(engine::Component* c) { return c->gameObject()->activeInHierarchy(); }
};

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
