// The skin shop over a real board scene, headless: the product table file, the list order,
// purchases and their alerts, equipping (the board restarts in the new skin), the coin counter,
// the gift shared with the game-over popup, and stored skins that cannot be right.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "content/hud_content.h"
#include "content/popup_content.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/object_pool.h"
#include "game/sfx.h"
#include "presentation/tabs.h"
#include "support/popups_fixture.h"
#include "text/localization.h"
#include "text/localization_table.h"
#include "text/localized_string.h"
#include "text/text_keys.h"
#include "ui/coin_shop.h"
#include "ui/popup_gameover.h"
#include "ui/popup_shop.h"
#include "ui/popups.h"
#include "support/scratch_dir.h"

using namespace zumbly;

namespace {

using zumbly::testing::Texts;

// Expected wording is looked up by key instead of being spelled out, so the tests hold when a text
// is reworded. No language is passed, so a check made in another language has to call Parse
// itself, as the Japanese one below does.
std::string Text(std::string_view key) { return LocalizedString::Parse(&Texts(), keys::KeyRef(key)); }

// Each test builds its own scene, so coins, owned packs and the log's cause stay within one test.
// The clock is set by hand to a fixed moment, which lets the gift's wait be compared as exact
// text.
struct ShopScene : zumbly::testing::PopupsFixture {
  explicit ShopScene(uint64_t seed = 3) : PopupsFixture(seed) {
    engine.SetClock(std::make_unique<engine::ManualClock>(std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 55)));
  }
  PopupManager& pm() { return *PopupManager::Instance(); }
  PopupShop* shop() { return popups.shop; }
  PopupAlert* alert() { return popups.alert; }
  // Hides the fixture's Tap to add a check that the button can be seen, so a tap on a hidden
  // button fails with its name. The base call must stay qualified, or this would call itself
  // without end. The ASSERT leaves only this helper; the test itself goes on.
  void Tap(engine::Button* b) {
    ASSERT_TRUE(b->gameObject()->activeInHierarchy()) << b->gameObject()->name();
    PopupsFixture::Tap(b);
  }
  PopupShop* OpenShop() {
    pm().OpenPopup(PopupKind::PopupShop);
    Frames(2);
    return shop();
  }
  // The widget of pack `kind` in the open shop.
  engine::GameObject* Widget(CoinProductKind kind) {
    // Searched by kind because the widgets stand in price order, so a kind's number is not its
    // place in the list.
    for (engine::GameObject* w : shop()->widgets())
      if (w->GetComponent<CoinProductBehaviour>()->kind == kind) return w;
    // Buy and Equip use the result without a null check: call them after OpenShop and with a kind
    // that the shop lists.
    return nullptr;
  }
  engine::Button* Buy(CoinProductKind k) { return Widget(k)->GetComponent<SkinBehaviour>()->buyButton; }
  engine::Button* Equip(CoinProductKind k) { return Widget(k)->GetComponent<SkinBehaviour>()->equipButton; }
  // Asks about the whole chain of parents, so a button that is itself switched on still counts as
  // hidden when its tab or popup is off.
  bool Shown(engine::Component* c) { return c->gameObject()->activeInHierarchy(); }
  bool Shown(engine::GameObject* g) { return g->activeInHierarchy(); }
};

// The table is in kind order, so the kind is the index. It needs a living scene for the manager
// and a kind from 0 to 11; the invalid kinds tried below must not come through here.
int Price(CoinProductKind k) { return CoinShopManager::Instance()->products[static_cast<size_t>(k)].Price; }

}  // namespace

// ------------------------------------------------------------------ the table

TEST(ShopTable, TheShippedFileIsTheBuiltInTableAndBadFilesAreRefusedWhole) {
  std::string text;
  ASSERT_TRUE(CSVReader::ReadText(AssetPath("shop_products.csv"), text));
  std::vector<CoinProduct> read;
  std::string why;
  ASSERT_TRUE(ParseProductTable(text, read, why)) << why;
  const std::vector<CoinProduct> builtIn = DefaultProducts();
  ASSERT_EQ(read.size(), builtIn.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].Id, builtIn[i].Id);
    EXPECT_EQ(read[i].DisplayName, builtIn[i].DisplayName);
    EXPECT_EQ(read[i].Price, builtIn[i].Price);
    // Two routes to one name: the key listed for pack i and the name field of row i. Comparing the
    // resolved texts catches a key list whose order has drifted from the table's.
    EXPECT_EQ(Text(keys::kShopSkinPacks[i]), LocalizedString::Parse(&Texts(), read[i].DisplayName));
  }

  // One line changed at a time from the good file.
  struct Case { std::string from, to, says; };
  // Each `from` is replaced at its first occurrence only. A misspelt id gives "not a pack", while
  // a real id in another pack's row gives "out of kind order". The price 99999999999 is all digits
  // but does not fit in 32 bits, and it is refused like the malformed ones. An empty `to` deletes
  // the row, leaving 11 of 12.
  const Case cases[] = {
      {"donuts_skin;", "doughnut_skin;", "not a pack"},
      {"fruit_skin;{Shop_SkinPack1};1500", "glasses_skin;{Shop_SkinPack1};1500", "out of kind order"},
      {";1500", ";15x0", "not a whole number"},
      {";1500", ";-5", "not a whole number"},
      {";1500", ";99999999999", "not a whole number"},
      {"dungeon_skin;{Shop_SkinPack11};12000\n", "", "11 packs listed"},
      {"id;name;price", "id;title;price", "lacks one of the columns"},
  };
  for (const Case& c : cases) {
    std::string bad = text;
    const size_t at = bad.find(c.from);
    // Guards against a case that no longer changes anything: if the shipped file is edited so that
    // `from` is gone, the failure names the stale case.
    ASSERT_NE(at, std::string::npos) << c.from;
    bad.replace(at, c.from.size(), c.to);
    // The output starts as a full table with a marked price. A parser that filled it row by row
    // before finding the bad line would overwrite the 77.
    std::vector<CoinProduct> out = builtIn;
    out[0].Price = 77;  // untouched on refusal
    EXPECT_FALSE(ParseProductTable(bad, out, why)) << c.to;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_EQ(out[0].Price, 77);
  }

  zumbly::test::ScratchDir scratch;
  const std::filesystem::path& dir = scratch.path();
  std::ofstream(dir / "bad.csv") << "id;name;price\nnothing;x;1\n";
  // Cleared right before the load, so the message looked for below can only come from this file.
  engine::Log::Clear();
  std::vector<CoinProduct> fallback = LoadProductTable((dir / "bad.csv").string());
  EXPECT_EQ(fallback.size(), builtIn.size());
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "using the built-in prices"));
}

TEST(ShopTable, ListedByPriceWithEqualPricesInKindOrder) {
  std::vector<CoinProduct> p = DefaultProducts();
  // Ties at the front, middle and end, with the later kind listed first in the table's order.
  for (int k : {9, 4, 2}) p[static_cast<size_t>(k)].Price = 500;
  p[11].Price = p[10].Price = 0;
  // With the prices set above, kinds 0, 10 and 11 cost 0, kinds 2, 4 and 9 cost 500, and the rest
  // keep their shipped prices, from 1500 up. Each group of equals must come out in rising kind
  // number: 0, 10, 11, then 2, 4, 9, then the others.
  const std::vector<int> order = ShopOrder(p);
  const std::vector<int> expected = {0, 10, 11, 2, 4, 9, 1, 3, 5, 6, 7, 8};
  EXPECT_EQ(order, expected);
  // The shipped prices: Donuts and Animals cost the same and come in kind order.
  const std::vector<int> shipped = ShopOrder(DefaultProducts());
  // One place past kind 3 must be the place of kind 4, which checks both that they are neighbours
  // and which comes first.
  EXPECT_EQ(std::find(shipped.begin(), shipped.end(), 3) + 1, std::find(shipped.begin(), shipped.end(), 4));
}

// ------------------------------------------------------------------ purchases

TEST(Shop, PurchaseResults) {
  ShopScene s;
  CoinShopManager* m = CoinShopManager::Instance();
  ASSERT_NE(m, nullptr);
  const int price = Price(CoinProductKind::planet_skin);
  // Not enough: nothing changes.
  s.assets.coin.SetValue(price - 1);
  EXPECT_EQ(m->Purchase(CoinProductKind::planet_skin), CoinShopPurchaseResult::NotEnoughCoin);
  EXPECT_EQ(s.assets.coin.Value(), price - 1);
  // The owned flags are indexed by kind, and planet_skin is 5. Tests below use the same numbering:
  // halloween_skin is 7, bird_skin 10, dungeon_skin 11.
  EXPECT_FALSE(s.assets.hasSkins[5]->Value());
  // Exactly the price: owned, and nothing left.
  s.assets.coin.SetValue(price);
  EXPECT_EQ(m->Purchase(CoinProductKind::planet_skin), CoinShopPurchaseResult::Success);
  EXPECT_EQ(s.assets.coin.Value(), 0);
  EXPECT_TRUE(s.assets.hasSkins[5]->Value());
  // A kind past the table.
  engine::Log::Clear();
  // More than the dearest pack costs, so a refusal can only be due to the kind. 12 is one past the
  // last pack and -1 one before the first.
  s.assets.coin.SetValue(100000);
  EXPECT_EQ(m->Purchase(static_cast<CoinProductKind>(12)), CoinShopPurchaseResult::InvalidProductKind);
  EXPECT_EQ(m->Purchase(static_cast<CoinProductKind>(-1)), CoinShopPurchaseResult::InvalidProductKind);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Invalid coin product"));
  EXPECT_EQ(s.assets.coin.Value(), 100000);
}

TEST(Shop, ListsTwelvePacksCheapestFirstWithTheirStates) {
  ShopScene s;
  PopupShop* shop = s.OpenShop();
  ASSERT_EQ(shop->widgets().size(), 12u);
  const std::vector<int> order = ShopOrder(CoinShopManager::Instance()->products);
  for (size_t i = 0; i < order.size(); ++i) {
    engine::GameObject* w = shop->widgets()[i];
    auto* product = w->GetComponent<CoinProductBehaviour>();
    EXPECT_EQ(static_cast<int>(product->kind), order[i]);
    EXPECT_EQ(w->GetComponent<SkinBehaviour>()->skinIndex, order[i]);
    EXPECT_EQ(product->displayText->text, Text(keys::kShopSkinPacks[static_cast<size_t>(order[i])]));
    EXPECT_EQ(product->priceText->text, std::to_string(Price(product->kind)));
    // The name label is the first grandchild, and it follows the language.
    EXPECT_EQ(w->transform()->GetChild(0)->GetChild(0)->gameObject()->GetComponent<engine::Text>(), product->displayText);
  }
  // Pack 0 is owned and in use: its mark and effects, no buy or equip; the others are for sale.
  SkinBehaviour* zero = s.Widget(CoinProductKind::zumbly_skin)->GetComponent<SkinBehaviour>();
  EXPECT_TRUE(s.Shown(zero->alreadyEquip));
  EXPECT_TRUE(s.Shown(zero->effect01));
  EXPECT_TRUE(s.Shown(zero->effect02));
  EXPECT_FALSE(s.Shown(zero->buyButton));
  EXPECT_FALSE(s.Shown(zero->equipButton));
  SkinBehaviour* aqua = s.Widget(CoinProductKind::aqua_skin)->GetComponent<SkinBehaviour>();
  EXPECT_FALSE(s.Shown(aqua->alreadyEquip));
  EXPECT_TRUE(s.Shown(aqua->buyButton));
  EXPECT_FALSE(s.Shown(aqua->equipButton));

  // No frame runs between the change and the check, so the open shop's labels must follow the
  // language setting as it changes, not at the next opening.
  s.assets.language.SetValue(Language::Japanese);
  EXPECT_EQ(s.Widget(CoinProductKind::aqua_skin)->GetComponent<CoinProductBehaviour>()->displayText->text,
            LocalizedString::Parse(&Texts(), keys::KeyRef(keys::kShopSkinPacks[6]), Language::Japanese));
}

TEST(Shop, BuyThenEquipRestartsTheBoardWithEveryPieceInTheNewSkin) {
  ShopScene s;
  // A board with pieces on it and a score.
  AutoplayBot bot(false, s.gm, &s.finger);
  // The frame limit, about 33 seconds of play at 60 frames a second, turns a bot that gets stuck
  // into a failed check instead of an endless loop. The bot moves before each frame so that the
  // frame sees its finger.
  for (int i = 0; i < 2000 && s.gm->dropCount() < 8; ++i) {
    bot.BeforeFrame(1.0f / 60);
    s.Frames(1);
  }
  s.Frames(120);
  ASSERT_GE(Fruit::ActivatedFruits().size(), 4u);

  const CoinProductKind k = CoinProductKind::halloween_skin;
  s.assets.coin.SetValue(Price(k));
  // The counter runs from coinPrev to coin. Setting both to the same amount means nothing is being
  // counted when the shop opens.
  s.assets.coinPrev.SetValue(Price(k));
  s.OpenShop();
  // Drops the sounds of the play above, so the "equip" found later was requested after this point.
  ClearRequestedSfx();
  // The tap only raises the question. Coins and ownership change when the alert's OK is tapped,
  // and equipping works the same way further down.
  s.Tap(s.Buy(k));
  ASSERT_TRUE(s.alert()->IsOpen());
  EXPECT_EQ(s.alert()->text2->text, Text(keys::kShopBuyText));
  EXPECT_EQ(s.alert()->text1->text, Text(keys::kShopBuyTitle));
  EXPECT_TRUE(s.Shown(s.alert()->noButton));
  s.Tap(s.alert()->okButton);
  EXPECT_FALSE(s.alert()->IsOpen());
  EXPECT_EQ(s.assets.coin.Value(), 0);
  EXPECT_TRUE(s.assets.hasSkins[7]->Value());
  EXPECT_FALSE(s.Shown(s.Buy(k)));
  EXPECT_TRUE(s.Shown(s.Equip(k)));
  EXPECT_EQ(s.assets.currentSkin.Value(), 0);  // bought, not yet in use
  s.Frames(70);  // the shop's counter comes down to the balance, and the HUD's follows
  EXPECT_EQ(s.shop()->coinText->text, "0");
  EXPECT_EQ(s.hud.inGame->shownCoins(), 0);

  s.Tap(s.Equip(k));
  ASSERT_TRUE(s.alert()->IsOpen());
  EXPECT_EQ(s.alert()->text2->text, Text(keys::kShopCheckEquip));
  EXPECT_EQ(s.alert()->text1->text, "");
  s.Tap(s.alert()->okButton);
  EXPECT_EQ(s.assets.currentSkin.Value(), 7);
  EXPECT_EQ(s.assets.score.Value(), 0);
  const auto& sfx = RequestedSfx();
  EXPECT_NE(std::find(sfx.begin(), sfx.end(), "equip"), sfx.end());
  SkinBehaviour* now = s.Widget(k)->GetComponent<SkinBehaviour>();
  EXPECT_TRUE(s.Shown(now->alreadyEquip));
  EXPECT_FALSE(s.Shown(now->equipButton));
  EXPECT_TRUE(s.Shown(s.Equip(CoinProductKind::zumbly_skin)));  // the old pack can be chosen again

  // The board was cleared; closing the shop lets the game go on, and every piece is in the new skin.
  s.pm().ClosePopup(PopupKind::PopupShop);
  for (int i = 0; i < 2000 && s.gm->dropCount() < 14; ++i) {
    bot.BeforeFrame(1.0f / 60);
    s.Frames(1);
  }
  s.Frames(60);
  // The loop below would pass on an empty board, so there must be pieces to look at. The piece in
  // hand is checked on its own after it.
  ASSERT_FALSE(Fruit::ActivatedFruits().empty());
  for (Fruit* f : Fruit::ActivatedFruits()) EXPECT_EQ(f->CurrentSkin(), 7);
  ASSERT_NE(s.gm->CurrentFruit(), nullptr);
  EXPECT_EQ(s.gm->CurrentFruit()->CurrentSkin(), 7);
}

TEST(Shop, NotEnoughCoinsChangesNothingAndOffersTheCoinTab) {
  ShopScene s;
  const CoinProductKind k = CoinProductKind::dungeon_skin;
  s.assets.coin.SetValue(Price(k) - 1);
  s.assets.coinPrev.SetValue(Price(k) - 1);
  PopupShop* shop = s.OpenShop();
  EXPECT_EQ(shop->tabControl->current(), static_cast<int>(ShopKind::Skin));
  s.Tap(s.Buy(k));
  ASSERT_TRUE(s.alert()->IsOpen());
  EXPECT_FALSE(s.Shown(s.alert()->noButton));
  // One alert carries both texts, joined by a line break. Its single button leads to the coin tab.
  EXPECT_EQ(s.alert()->text2->text, Text(keys::kShopNotEnoughCoin) + "\n" + Text(keys::kShopBuyCoinText));
  s.Tap(s.alert()->okButton);
  EXPECT_EQ(shop->tabControl->current(), static_cast<int>(ShopKind::Coin));
  EXPECT_TRUE(s.Shown(shop->coinRewardButton));
  EXPECT_EQ(s.assets.coin.Value(), Price(k) - 1);
  EXPECT_FALSE(s.assets.hasSkins[11]->Value());
  // Reopened, the shop is on its skin tab again.
  s.pm().ClosePopup(PopupKind::PopupShop);
  s.OpenShop();
  EXPECT_EQ(shop->tabControl->current(), static_cast<int>(ShopKind::Skin));
}

TEST(Shop, CoinCounterCountsUpOverASecondAndTheGiftIsSharedWithTheGameOver) {
  ShopScene s;
  s.assets.coin.SetValue(1000);
  s.assets.coinPrev.SetValue(1000);
  PopupShop* shop = s.OpenShop();
  EXPECT_EQ(shop->coinText->text, "1000");
  shop->Navigate(ShopKind::Coin);
  s.Frames(1);
  EXPECT_TRUE(s.Shown(shop->freeMark));
  EXPECT_EQ(shop->coinRewardCountText->text, "3");
  EXPECT_FALSE(s.Shown(shop->rewardTimeText));

  s.Tap(shop->coinRewardButton);  // the quiet ad stand-in rewards at once
  EXPECT_EQ(s.assets.coinRewardCount.Value(), 2);
  EXPECT_EQ(s.assets.coin.Value(), 1000 + PopupGameover::kGiftCoins);
  EXPECT_NE(s.assets.coinRewardTime.Value(), 0);
  EXPECT_EQ(shop->coinRewardCountText->text, "2");
  ASSERT_TRUE(shop->counting());
  // 28 frames at 60 a second are 0.47 s of the one-second count, so the text must lie strictly
  // between the old and new balance. The 40 frames that follow bring it to 1.13 s, past the end.
  s.Frames(28);  // about half a second
  const int half = std::stoi(shop->coinText->text);
  EXPECT_GT(half, 1000);
  EXPECT_LT(half, 1500);
  s.Frames(40);
  EXPECT_FALSE(shop->counting());
  EXPECT_EQ(shop->coinText->text, "1500");
  // Once the count ends, coinPrev has caught up with the balance, so the same gain is not counted
  // again.
  EXPECT_EQ(s.assets.coinPrev.Value(), 1500);

  // Two more; then none is left and the wait shows, in the game-over popup too.
  s.Tap(shop->coinRewardButton);
  s.Tap(shop->coinRewardButton);
  EXPECT_EQ(s.assets.coinRewardCount.Value(), 0);
  // A fourth tap with no gifts left: the button is still shown and can be tapped, but the balance
  // stays at 1000 + 3 * 500 = 2500.
  s.Tap(shop->coinRewardButton);
  EXPECT_EQ(s.assets.coin.Value(), 1000 + 3 * PopupGameover::kGiftCoins);
  EXPECT_FALSE(s.Shown(shop->freeMark));
  EXPECT_FALSE(s.Shown(shop->redDot));
  EXPECT_TRUE(s.Shown(shop->rewardTimeText));
  EXPECT_EQ(shop->rewardTimeText->text, "24:00:00");
  s.pm().ClosePopup(PopupKind::PopupShop);
  s.pm().OpenPopup(PopupKind::PopupGameover);
  s.Frames(2);
  EXPECT_EQ(s.popups.gameover->coinRewardCountText->text, "0");
}

TEST(Shop, AStoredGiftCountOutOfRangeIsPutBack) {
  ShopScene s;
  s.assets.coinRewardCount.SetValue(9);
  // Cleared after the bad value is set, so the warning has to come from opening the shop.
  engine::Log::Clear();
  PopupShop* shop = s.OpenShop();
  EXPECT_EQ(s.assets.coinRewardCount.Value(), PopupGameover::kGiftCount);
  EXPECT_EQ(shop->coinRewardCountText->text, "3");
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "9 coin gifts stored"));
}

TEST(Shop, HudButtonsOpenTheShopOnItsSkinTab) {
  ShopScene s;
  for (engine::Button* b : {s.hud.inGame->shopButton, s.hud.inGame->skinShopButton}) {
    s.Tap(b);
    ASSERT_TRUE(s.shop()->IsOpen());
    EXPECT_EQ(s.shop()->tabControl->current(), static_cast<int>(ShopKind::Skin));
    // The shop must be closed before the next round, which taps the other HUD button and expects a
    // fresh opening on the skin tab.
    s.Tap(s.shop()->closeButton);
    EXPECT_FALSE(s.shop()->IsOpen());
  }
}

// ------------------------------------------------------------------ stored skins

TEST(ShopStore, SkinsThatCannotBeRightAreRepairedToSkinZero) {
  struct Case { int equipped; int ownedFlag; const char* says; };
  // The settings already refuse a pack number out of range; the shop catches one not owned.
  const Case cases[] = {{40, 1, "stored skin set 40 is unknown"}, {-3, 1, "stored skin set -3 is unknown"}, {5, 0, "is not owned"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.equipped);
    ShopScene s;  // an empty store in memory
    engine::PlayerPrefs::SetInt("FruitSkin", c.equipped);
    engine::PlayerPrefs::SetInt("Skin5", c.ownedFlag);
    // Even pack 0 is stored as not owned, so falling back to it is not enough: the repair must
    // also mark it as owned.
    engine::PlayerPrefs::SetInt("Skin0", 0);
    engine::Log::Clear();
    // The values were written straight into the store, so this load plays the part of a program
    // start that finds them.
    SettingManager::Instance()->Load();
    EXPECT_EQ(s.assets.currentSkin.Value(), 0);
    EXPECT_TRUE(s.assets.hasSkins[0]->Value());
    // A bad number and a pack not owned are caught in different places, so either log level will
    // do.
    EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, c.says) || engine::Log::Contains(engine::LogLevel::Warning, c.says));
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("FruitSkin", -1), 0);  // and stored so
  }
  // A good store is left as it is, without a word.
  {
    ShopScene s;
    engine::PlayerPrefs::SetInt("FruitSkin", 5);
    engine::PlayerPrefs::SetInt("Skin5", 1);
    engine::Log::Clear();
    SettingManager::Instance()->Load();
    EXPECT_EQ(s.assets.currentSkin.Value(), 5);
    EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Error, "shop:"));
  }
  engine::PlayerPrefs::SetStore(nullptr);
}

TEST(ShopStore, AnOwnedListOfTheWrongLengthIsRepaired) {
  ShopScene s;
  CoinShopManager* m = CoinShopManager::Instance();
  s.assets.currentSkin.SetValue(3);
  s.assets.hasSkins[3]->SetValue(true);
  // Flag 3 survives the cut to five, so the equipped pack still looks owned. It is put back to 0
  // all the same: a list of the wrong length is doubted as a whole.
  m->hasSkins.resize(5);  // content that lost packs
  engine::Log::Clear();
  m->CheckStoredSkins();
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "5 owned flags stored for 12 packs"));
  EXPECT_EQ(s.assets.currentSkin.Value(), 0);
  EXPECT_TRUE(s.assets.hasSkins[0]->Value());
  s.assets.coin.SetValue(100000);
  EXPECT_EQ(m->Purchase(CoinProductKind::dungeon_skin), CoinShopPurchaseResult::Success);  // paid, nothing to mark: no crash
}

// Bought and equipped in one run, still there after the real program has started, played and
// saved with the same data folder.
TEST(ShopStore, OwnershipAndTheEquippedPackSurviveARestartOfTheProgram) {
  zumbly::test::ScratchDir scratch;
  const std::filesystem::path& dir = scratch.path();
  {
    ShopScene s;
    // The scene starts on a store in memory, so the folder is opened first and the settings are
    // then loaded again from it. The other order would leave them read from the old store.
    ASSERT_TRUE(engine::PlayerPrefs::OpenDataDir(dir));
    SettingManager::Instance()->Load();
    // The purchase takes the price and leaves exactly 7 coins, an amount to recognise after the
    // restart.
    s.assets.coin.SetValue(Price(CoinProductKind::bird_skin) + 7);
    ASSERT_EQ(CoinShopManager::Instance()->Purchase(CoinProductKind::bird_skin), CoinShopPurchaseResult::Success);
    s.assets.currentSkin.SetValue(10);
  }
  // The scene has ended and the store is let go before the program below opens the same folder.
  engine::PlayerPrefs::SetStore(nullptr);

  const std::string cmd = std::string(ZUMBLY_BINARY) + " --headless --drops 5 --data-dir " + dir.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  ASSERT_TRUE(engine::PlayerPrefs::OpenDataDir(dir));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("FruitSkin", -1), 10);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Skin10", -1), 1);
  // The neighbouring pack must be stored as 0, not missing, which shows that only the pack bought
  // was marked.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Skin11", -1), 0);
  // At least 7 rather than exactly 7, because the program has played on with this balance in
  // between.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Coin", -1) >= 7, true);
  engine::PlayerPrefs::SetStore(nullptr);
}
