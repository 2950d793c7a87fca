// Every localization key the game's code refers to. Each one is a row of assets/localization.csv
// with a cell in all eighteen languages (a test walks this list against the table).
// A label's template names keys in braces: KeyRef(keys::kMenuShop) == "{Menu_Shop}".
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zumbly::keys {

// Shared words.
inline constexpr std::string_view kOK = "Common_OK";
inline constexpr std::string_view kYes = "Common_Yes";
inline constexpr std::string_view kNo = "Common_No";
inline constexpr std::string_view kClose = "Common_Close";
inline constexpr std::string_view kScore = "Common_Score";
inline constexpr std::string_view kBest = "Common_Best";
inline constexpr std::string_view kNext = "Common_Next";
inline constexpr std::string_view kShare = "Common_Share";
inline constexpr std::string_view kLoading = "Common_Loading";

// HUD buttons, also the titles of the popups they open.
inline constexpr std::string_view kMenuShop = "Menu_Shop";
inline constexpr std::string_view kMenuRanking = "Menu_Ranking";
inline constexpr std::string_view kMenuSettings = "Menu_Settings";
inline constexpr std::string_view kMenuSkins = "Menu_Skins";

inline constexpr std::string_view kTitleTapToStart = "Title_TapToStart";

// Game-over popup.
inline constexpr std::string_view kGameoverTitle = "Gameover_Title";
inline constexpr std::string_view kGameoverBestScore = "Gameover_BestScore";
inline constexpr std::string_view kGameoverRestart = "Gameover_Restart";
inline constexpr std::string_view kGameoverFreeCoins = "Gameover_FreeCoins";
inline constexpr std::string_view kGameoverWatchAd = "Gameover_WatchAd";
inline constexpr std::string_view kGameoverRefill = "Gameover_Refill";

// Last-chance popup.
inline constexpr std::string_view kLastChanceTitle = "LastChance_Title";
inline constexpr std::string_view kLastChanceText = "LastChance_Text";
inline constexpr std::string_view kLastChanceContinue = "LastChance_Continue";
inline constexpr std::string_view kLastChanceNoThanks = "LastChance_NoThanks";

// Ranking popup.
inline constexpr std::string_view kRankingDaily = "Ranking_Daily";
inline constexpr std::string_view kRankingAllTime = "Ranking_AllTime";
inline constexpr std::string_view kRankingRefresh = "Ranking_Refresh";
inline constexpr std::string_view kRankingNewDay = "Ranking_NewDay";  // before the time left of the UTC day

// Settings popup.
inline constexpr std::string_view kSettingsMusic = "Settings_Music";
inline constexpr std::string_view kSettingsSound = "Settings_Sound";
inline constexpr std::string_view kSettingsVibration = "Settings_Vibration";
inline constexpr std::string_view kSettingsLanguage = "Settings_Language";
inline constexpr std::string_view kSettingsResume = "Settings_Resume";
inline constexpr std::string_view kSettingsRetry = "Settings_Retry";
inline constexpr std::string_view kSettingsSaveAndQuit = "Settings_SaveAndQuit";
// The name row and why a name is refused.
inline constexpr std::string_view kSettingsName = "Settings_Name";
inline constexpr std::string_view kSettingsNameEmpty = "Settings_NameEmpty";
inline constexpr std::string_view kSettingsNameTooLong = "Settings_NameTooLong";
inline constexpr std::string_view kSettingsNameBadCharacter = "Settings_NameBadCharacter";
inline constexpr std::string_view kSettingsNameTaken = "Settings_NameTaken";
// Colour vision (its three choices, option i is ColorVision i) and reduced motion.
inline constexpr std::string_view kSettingsColorVision = "Settings_ColorVision";
inline constexpr std::array<std::string_view, 3> kSettingsColorVisions = {
    "Settings_ColorVisionOff", "Settings_ColorVisionRedGreen", "Settings_ColorVisionBlueYellow"};
inline constexpr std::string_view kSettingsReducedMotion = "Settings_ReducedMotion";

// The language drop-down: one cell per language, each the language's own name, so option i is
// the name of Language i.
inline constexpr std::string_view kLanguageName = "Language_Name";

// Sharing (game-over popup, settings popup, HUD): subject, body and store link.
inline constexpr std::string_view kShareSubject = "Share_Subject";
inline constexpr std::string_view kShareText = "Share_Text";
inline constexpr std::string_view kShareUrl = "Share_Url";

// Shop alerts (the alert popup's ten keys) and shop widgets.
inline constexpr std::string_view kShopSuccess = "Shop_Success";
inline constexpr std::string_view kShopInvalidProductTitle = "Shop_InvalidProductTitle";
inline constexpr std::string_view kShopInvalidProductText = "Shop_InvalidProductText";
inline constexpr std::string_view kShopNotEnoughCoin = "Shop_NotEnoughCoin";
inline constexpr std::string_view kShopBuyText = "Shop_BuyText";
inline constexpr std::string_view kShopBuyYes = "Shop_BuyYes";
inline constexpr std::string_view kShopBuyNo = "Shop_BuyNo";
inline constexpr std::string_view kShopBuyCoinText = "Shop_BuyCoinText";
inline constexpr std::string_view kShopBuyTitle = "Shop_BuyTitle";
inline constexpr std::string_view kShopCheckEquip = "Shop_CheckEquip";
inline constexpr std::string_view kShopSkinTab = "Shop_SkinTab";
inline constexpr std::string_view kShopCoinTab = "Shop_CoinTab";
inline constexpr std::string_view kShopFree = "Shop_Free";
inline constexpr std::string_view kShopEquip = "Shop_Equip";
inline constexpr std::string_view kShopEquipped = "Shop_Equipped";

// A pack widget's label: fmt::format(kShopSkinPackTemplate, kind) gives "{Shop_SkinPack3}".
inline constexpr std::string_view kShopSkinPackTemplate = "{{Shop_SkinPack{0}}}";
inline constexpr int kShopSkinPackCount = 12;
inline constexpr std::array<std::string_view, kShopSkinPackCount> kShopSkinPacks = {
    "Shop_SkinPack0", "Shop_SkinPack1", "Shop_SkinPack2", "Shop_SkinPack3",  "Shop_SkinPack4",  "Shop_SkinPack5",
    "Shop_SkinPack6", "Shop_SkinPack7", "Shop_SkinPack8", "Shop_SkinPack9", "Shop_SkinPack10", "Shop_SkinPack11"};

// Review request.
inline constexpr std::string_view kReviewTitle = "Review_Title";
inline constexpr std::string_view kReviewText = "Review_Text";
inline constexpr std::string_view kReviewLater = "Review_Later";
inline constexpr std::string_view kReviewRate = "Review_Rate";

// Network-status notice: mode 0 (retry) and mode 1 (fatal).
inline constexpr std::string_view kNetworkTitle = "Network_Title";
inline constexpr std::string_view kNetworkRetry = "Network_Retry";
inline constexpr std::string_view kNetworkFatal = "Network_Fatal";

// Quit confirmation (the desktop window's close button).
inline constexpr std::string_view kQuitTitle = "Quit_Title";
inline constexpr std::string_view kQuitText = "Quit_Text";

// Debug popup (for trying the game: coins, the player record).
inline constexpr std::string_view kDebugTitle = "Debug_Title";
inline constexpr std::string_view kDebugAddCoins = "Debug_AddCoins";
inline constexpr std::string_view kDebugResetRecord = "Debug_ResetRecord";
inline constexpr std::string_view kDebugShowRecord = "Debug_ShowRecord";

// Every key above (the pack names included), for the table check.
inline constexpr std::array kAll = {
    kOK, kYes, kNo, kClose, kScore, kBest, kNext, kShare, kLoading,
    kMenuShop, kMenuRanking, kMenuSettings, kMenuSkins, kTitleTapToStart,
    kGameoverTitle, kGameoverBestScore, kGameoverRestart, kGameoverFreeCoins, kGameoverWatchAd, kGameoverRefill,
    kLastChanceTitle, kLastChanceText, kLastChanceContinue, kLastChanceNoThanks,
    kRankingDaily, kRankingAllTime, kRankingRefresh, kRankingNewDay,
    kSettingsMusic, kSettingsSound, kSettingsVibration, kSettingsLanguage, kSettingsResume, kSettingsRetry,
    kSettingsSaveAndQuit, kSettingsName, kSettingsNameEmpty, kSettingsNameTooLong, kSettingsNameBadCharacter,
    kSettingsNameTaken, kSettingsColorVision, kSettingsColorVisions[0], kSettingsColorVisions[1],
    kSettingsColorVisions[2], kSettingsReducedMotion, kLanguageName, kShareSubject, kShareText, kShareUrl,
    kShopSuccess, kShopInvalidProductTitle, kShopInvalidProductText, kShopNotEnoughCoin, kShopBuyText, kShopBuyYes,
    kShopBuyNo, kShopBuyCoinText, kShopBuyTitle, kShopCheckEquip, kShopSkinTab, kShopCoinTab, kShopFree, kShopEquip,
    kShopEquipped,
    kShopSkinPacks[0], kShopSkinPacks[1], kShopSkinPacks[2], kShopSkinPacks[3], kShopSkinPacks[4], kShopSkinPacks[5],
    kShopSkinPacks[6], kShopSkinPacks[7], kShopSkinPacks[8], kShopSkinPacks[9], kShopSkinPacks[10], kShopSkinPacks[11],
    kReviewTitle, kReviewText, kReviewLater, kReviewRate, kNetworkTitle, kNetworkRetry, kNetworkFatal, kQuitTitle,
    kQuitText, kDebugTitle, kDebugAddCoins, kDebugResetRecord, kDebugShowRecord};

// "{key}": the template that shows one key.
inline std::string KeyRef(std::string_view key) { return "{" + std::string(key) + "}"; }

}  // namespace zumbly::keys
