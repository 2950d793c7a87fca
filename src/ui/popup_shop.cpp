/*
 * Runs the skin shop popup and the pack widgets in it. PopupShop builds a widget for each product
 * with a known pack id and sets its pack number before activating it, since the widget's OnEnable
 * reads that number. A click opens the shared alert, whose Yes handler does the buying or
 * equipping. Results come back through run-wide variables: subscriptions made in OnEnable and
 * dropped in OnDisable redraw the buttons, the coin counter and the gift.
 */
#include "ui/popup_shop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"
#include "game/game_manager.h"
#include "game/sfx.h"
#include "presentation/tabs.h"
#include "services/services.h"
#include "text/localized_string.h"
#include "text/text_keys.h"
#include "ui/popup_gameover.h"
#include "ui/popups.h"

namespace zumbly {

namespace {
int64_t NowTicks() { return engine::Engine::Current()->clock().LocalTicks(); }

void SetActive(engine::GameObject* g, bool on) {
  if (g && g->activeSelf() != on) g->SetActive(on);
}
void SetActive(engine::Component* c, bool on) {
  if (c) SetActive(c->gameObject(), on);
}

// Only when the text differs, into the label's own storage (the counter changes every frame).
void SetLabel(engine::Text* label, const char* text, size_t n) {
  // Compares the whole label with the n given characters, so a longer or shorter label counts as
  // different. An unchanged label keeps its version.
  if (!label || label->text.compare(0, std::string::npos, text, n) == 0) return;
  label->text.assign(text, n);
  ++label->version;
}
void SetNumber(engine::Text* label, long long value) {
  // 24 bytes hold any 64-bit value: at most 20 characters with the sign, plus the terminator. A
  // failed snprintf gives length 0.
  char buf[24];
  int n = std::snprintf(buf, sizeof buf, "%lld", value);
  SetLabel(label, buf, static_cast<size_t>(std::max(0, n)));
}

std::string Render(const GoogleSheetTable* table, const std::string& key) {
  return key.empty() ? std::string{} : LocalizedString::Parse(table, keys::KeyRef(key));
}
}  // namespace

PopupAlert* OpenShopAlert() {
  PopupManager* pm = PopupManager::Instance();
  return pm ? dynamic_cast<PopupAlert*>(pm->OpenPopup(PopupKind::PopupAlert)) : nullptr;
}

// ------------------------------------------------------------------ turning light

void ZRotation::Awake() {
  if (!image) image = GetComponent<engine::Image>();
}

void ZRotation::OnEnable() { StartCoroutine(Spin()); }

void ZRotation::OnDisable() { StopAllCoroutines(); }

engine::Routine ZRotation::Spin() {
  for (;;) {
    engine::Transform* t = image ? image->transform() : transform();
    // The angle comes from the clock, not from the previous angle, so no rounding error builds up.
    // One turn takes 7.2 seconds; at 10 seconds the product is 500, which wraps to 140 degrees.
    t->SetLocalEulerAngles({0, 0, static_cast<float>(std::fmod(engine::Time::unscaledTime() * 50.0, 360.0))});
    co_await engine::NextFrame{};
  }
}

// ------------------------------------------------------------------ a pack's state

void SkinBehaviour::OnEnable() {
  // Draws the current state first, because the subscriptions report later changes only. Each
  // widget watches the equipped index, so equipping one pack also takes the in-use mark off
  // another.
  Refresh();
  if (currentFruitSkin) subs_ += currentFruitSkin->OnValueChanged().SubscribeLambda([this](int) { Refresh(); });
  for (VariableBool* owned : hasSkins)
    if (owned) subs_ += owned->OnValueChanged().SubscribeLambda([this](bool) { Refresh(); });
  if (equipButton) subs_ += equipButton->onClick().Subscribe<&SkinBehaviour::OnClickEquip>(this);
}

void SkinBehaviour::OnDisable() { subs_.Clear(); }

void SkinBehaviour::Refresh() {
  const bool equipped = currentFruitSkin && currentFruitSkin->Value() == skinIndex;
  // An index outside the list, or an empty slot in it, counts as not owned, so the buy button
  // shows.
  const bool has = skinIndex >= 0 && skinIndex < static_cast<int>(hasSkins.size()) && hasSkins[static_cast<size_t>(skinIndex)] &&
                   hasSkins[static_cast<size_t>(skinIndex)]->Value();
  SetActive(alreadyEquip, equipped);
  SetActive(effect01, equipped);
  SetActive(effect02, equipped);
  SetActive(equipButton, has && !equipped);
  // An owned pack is never offered for sale again, the one in use included: buying it twice
  // would only take the player's coins.
  SetActive(buyButton, !has);
}

void SkinBehaviour::OnClickEquip() {
  PlaySfx("button");
  PopupAlert* alert = OpenShopAlert();
  if (!alert) return;
  alert->SetNoButton(true);
  alert->SetText("", Render(alert->Table(), alert->shopCheckEquip));
  alert->OnYesButtonClick().AddLambda([this] { Equip(); });
}

void SkinBehaviour::Equip() {
  // Set before the reset, so the game restarts with the chosen pack already in the variable.
  if (currentFruitSkin) currentFruitSkin->SetValue(skinIndex);
  PlaySfx("equip");
  if (GameManager* gm = GameManager::Instance()) gm->ResetGame(true);
}

// ------------------------------------------------------------------ a pack's product

void CoinProductBehaviour::OnEnable() {
  CoinShopManager* shop = CoinShopManager::Instance();
  const int k = static_cast<int>(kind);
  // kind indexes the product list directly. When it falls outside, the widget keeps its template
  // content, and a click on its button reports an invalid product.
  if (shop && k >= 0 && k < static_cast<int>(shop->products.size())) {
    const CoinProduct& p = shop->products[static_cast<size_t>(k)];
    if (displayText) {
      // The label follows language changes when it renders the name itself.
      if (auto* ls = displayText->GetComponent<LocalizedString>()) {
        ls->SetText(p.DisplayName);
        ls->UpdateString();
      } else {
        displayText->SetText(LocalizedString::Parse(table, p.DisplayName));
      }
    }
    if (banner && p.Banner) banner->sprite = p.Banner;
    SetNumber(priceText, p.Price);
  }
  if (purchaseButton) subs_ += purchaseButton->onClick().Subscribe<&CoinProductBehaviour::OnClickBuy>(this);
}

void CoinProductBehaviour::OnDisable() { subs_.Clear(); }

void CoinProductBehaviour::OnClickBuy() {
  PlaySfx("button");
  PopupAlert* alert = OpenShopAlert();
  if (!alert) return;
  const GoogleSheetTable* t = alert->Table();
  const std::string title = Render(t, alert->shopBuyTitle);
  CoinShopManager* shop = CoinShopManager::Instance();
  const int k = static_cast<int>(kind);
  if (!shop || k < 0 || k >= static_cast<int>(shop->products.size())) {
    alert->SetNoButton(false);
    alert->SetText(title, Render(t, alert->shopInvalidProductText));
    return;
  }
  // A missing coin variable counts as a balance of 0. A balance equal to the price is enough: with
  // a price of 500, 499 gets the not-enough text and 500 the confirmation.
  const int balance = shop->coin ? shop->coin->Value() : 0;
  if (balance < shop->products[static_cast<size_t>(k)].Price) {
    alert->SetNoButton(false);
    alert->SetText(title, Render(t, alert->shopNotEnoughCoinText) + "\n" + Render(t, alert->shopBuyCoinText));
    // Yes buys nothing here: it raises the game manager's BuyCoin event, which an open PopupShop
    // answers by moving to its Coin tab.
    alert->OnYesButtonClick().AddLambda([] {
      if (GameManager* gm = GameManager::Instance()) gm->BuyCoin().Invoke();
    });
    return;
  }
  alert->SetNoButton(true);
  alert->SetText(title, Render(t, alert->shopBuyText));
  alert->OnYesButtonClick().AddLambda([this] { Buy(); });
}

void CoinProductBehaviour::Buy() {
  CoinShopManager* shop = CoinShopManager::Instance();
  if (!shop) return;
  // Purchase has the final word, since the balance above was compared when the alert opened, not
  // when Yes was pressed.
  CoinShopPurchaseResult r = shop->Purchase(kind);
  if (r == CoinShopPurchaseResult::Success) PlaySfx("buy");
  else engine::Log::Warning("shop: buying {} gave result {}", CoinProductKindName(kind), static_cast<int>(r));
}

// ------------------------------------------------------------------ the shop

void PopupShop::Start() { BuildList(); }

// Cheapest first, equal prices in kind order; each widget's name label renders its pack's key.
void PopupShop::BuildList() {
  // Start and OnEnable both call this. built_ is set only past these checks, so a call that comes
  // before the shop manager exists leaves a later opening free to build the list.
  if (built_ || !m_ShopWidget || !m_ShopContent) return;
  CoinShopManager* shop = CoinShopManager::Instance();
  if (!shop) return;
  built_ = true;
  engine::Engine* e = engine::Engine::Current();
  // ShopOrder gives positions in products, not pack numbers; the pack comes from the product's Id,
  // and one that does not parse is skipped.
  for (int index : ShopOrder(shop->products)) {
    std::optional<CoinProductKind> kind = ParseCoinProductKind(shop->products[static_cast<size_t>(index)].Id);
    if (!kind) {
      engine::Log::Warning("shop: product {} has no pack id ('{}'); not listed", index, shop->products[static_cast<size_t>(index)].Id);
      continue;
    }
    engine::GameObject* w = e->Instantiate(m_ShopWidget, m_ShopContent);
    if (!w) continue;
    if (auto* skin = w->GetComponent<SkinBehaviour>()) skin->SetSkinIndex(static_cast<int>(*kind));
    if (auto* product = w->GetComponent<CoinProductBehaviour>()) product->SetKind(*kind);
    // The name label is found by place, as the first child of the first child, so the template
    // must keep that nesting for the name to be set.
    engine::Transform* first = w->transform()->childCount() > 0 ? w->transform()->GetChild(0) : nullptr;
    engine::Transform* grand = first && first->childCount() > 0 ? first->GetChild(0) : nullptr;
    if (grand)
      if (auto* ls = grand->gameObject()->GetComponent<LocalizedString>()) {
        ls->SetText(fmt::format(keys::kShopSkinPackTemplate, static_cast<int>(*kind)));
        ls->UpdateString();
      }
    // The template lays the widget out by its place in the list.
    w->SetName(fmt::format("Pack{}", widgets_.size()));
    widgets_.push_back(w);
    // Widgets are made inactive so that their kind is set before they first show it.
    if (!w->activeSelf()) w->SetActive(true);
  }
}

void PopupShop::OnEnable() {
  Popup::OnEnable();
  BuildList();
  // A stored gift count outside what a day gives cannot be right; the game-over popup puts it
  // back the same way.
  if (coinRewardCount && (coinRewardCount->Value() < 0 || coinRewardCount->Value() > PopupGameover::kGiftCount)) {
    const int c = std::clamp(coinRewardCount->Value(), 0, PopupGameover::kGiftCount);
    engine::Log::Warning("shop: {} coin gifts stored, which is outside 0..{}; using {}", coinRewardCount->Value(), PopupGameover::kGiftCount, c);
    coinRewardCount->SetValue(c);
  }
  // The balance may have changed while the shop was closed. Starting the count first makes
  // counting() true, which holds back the plain draw below.
  if (coin && coinPrev && coin->Value() != coinPrev->Value()) StartCountUp();
  RefreshGift();
  if (coinPrev && !counting()) ShowCoin(coinPrev->Value());
  if (closeButton) subs_ += closeButton->onClick().SubscribeLambda([this] { Close(); });
  if (coin) subs_ += coin->OnValueChanged().Subscribe<&PopupShop::OnCoinChanged>(this);
  if (coinRewardCount) subs_ += coinRewardCount->OnValueChanged().Subscribe<&PopupShop::OnCountChanged>(this);
  if (coinRewardButton) subs_ += coinRewardButton->onClick().Subscribe<&PopupShop::OnClickGift>(this);
  if (GameManager* gm = GameManager::Instance()) subs_ += gm->BuyCoin().Subscribe<&PopupShop::OnBuyCoin>(this);
  StartCoroutine(GiftTimer());
}

void PopupShop::OnDisable() {
  Ads().ShowBanner();
  subs_.Clear();
  StopAllCoroutines();
  // A stopped CountUp does not reach its own reset. Left set, the id would keep counting() true
  // and the next opening would not draw coinPrev.
  counting_ = {};
  // A count cut short by closing lands where it was going.
  if (coin && coinPrev && coinPrev->Value() != coin->Value()) coinPrev->SetValue(coin->Value());
  Popup::OnDisable();
}

void PopupShop::Navigate(ShopKind kind) {
  if (tabControl) tabControl->Navigate(static_cast<int>(kind));
}

void PopupShop::Navigate(ShopKind kind, int content) {
  if (tabControl) tabControl->Navigate(static_cast<int>(kind), content);
}

// ------------------------------------------------------------------ coin counter

void PopupShop::ShowCoin(int value) { SetNumber(coinText, value); }

void PopupShop::OnCoinChanged(int) {
  if (!counting() && coinPrev) ShowCoin(coinPrev->Value());
  if (coin && coinPrev && coin->Value() != coinPrev->Value()) StartCountUp();
}

void PopupShop::StartCountUp() {
  // A change during a count starts a new full second. CountUp writes coinPrev only at its end, so
  // the restart begins from the old balance, not from the number on screen.
  if (counting_) StopCoroutine(counting_);
  counting_ = StartCoroutine(CountUp());
}

// Over one second of real time (the board is paused under the shop), from the balance last shown
// to the balance now.
engine::Routine PopupShop::CountUp() {
  const int from = coinPrev ? coinPrev->Value() : 0;
  float elapsed = 0;
  for (;;) {
    const int to = coin ? coin->Value() : from;
    const float t = std::clamp(elapsed, 0.0f, 1.0f);
    // From 100 to 250, a quarter second in gives 100 + floor(37.5) = 137. A falling balance also
    // rounds down: from 250 to 100 it gives 250 + floor(-37.5) = 212.
    ShowCoin(static_cast<int>(from + std::floor(t * static_cast<float>(to - from))));
    if (elapsed > 1.0f) break;
    co_await engine::NextFrame{};
    elapsed += engine::Time::unscaledDeltaTime();
  }
  counting_ = {};
  if (coin && coinPrev) coinPrev->SetValue(coin->Value());
  if (coin) ShowCoin(coin->Value());
}

// ------------------------------------------------------------------ the gift

void PopupShop::OnCountChanged(int) { RefreshGift(); }

void PopupShop::RefreshGift() {
  const int count = coinRewardCount ? coinRewardCount->Value() : 0;
  SetActive(rewardTimeText, count == 0);
  SetActive(redDot, count > 0);
  SetActive(freeMark, count > 0);
  SetNumber(coinRewardCountText, count);
}

void PopupShop::OnClickGift() {
  // With no gift left the click just plays its sound. The count drops in GrantGift, when the
  // reward callback runs, not when the ad is requested.
  if (coinRewardCount && coinRewardCount->Value() > 0) Ads().ShowRewarded([this] { GrantGift(); }, nullptr, nullptr);
  PlaySfx("button");
}

void PopupShop::GrantGift() {
  if (!coinRewardCount || coinRewardCount->Value() <= 0) return;  // a late second reward pays nothing more
  // Tested before the count is lowered, so only a gift taken from the full count starts the
  // window. With three gifts, 3 to 2 stamps the time, while 2 to 1 and 1 to 0 leave it alone.
  if (coinRewardCount->Value() == PopupGameover::kGiftCount && coinRewardTime) coinRewardTime->SetValue(NowTicks());
  coinRewardCount->SetValue(coinRewardCount->Value() - 1);
  if (GameManager* gm = GameManager::Instance()) {
    // coinPrev stays: the counter counts up to the new balance.
    gm->IncreaseCoin(PopupGameover::kGiftCoins);
    engine::Vector3 at{0, 0, 0};
    if (coinRewardButton)
      if (auto* rt = coinRewardButton->GetComponent<engine::RectTransform>()) at = rt->ScreenPosition();
    gm->CreateCoinText(at, PopupGameover::kGiftCoins, true, false, true);
  } else if (coin) {
    coin->SetValue(coin->Value() + PopupGameover::kGiftCoins);
  }
  engine::Log::Info("analytics: shop_gift_coins {}", PopupGameover::kGiftCoins);
}

engine::Routine PopupShop::GiftTimer() {
  std::array<char, 9> text{};
  for (;;) {
    if (coinRewardTime && coinRewardCount) {
      // Time left is the window minus the ticks since the stamp: with a 24-hour window and a stamp
      // one hour old, 23 hours.
      const int64_t remaining = PopupGameover::kGiftWindowTicks - (NowTicks() - coinRewardTime->Value());
      // Refills to the full count once the window has passed; exactly 0 left still waits. The time
      // then stays negative until a gift stamps it again, so the count check avoids setting the
      // variable every frame.
      if (remaining < 0 && coinRewardCount->Value() != PopupGameover::kGiftCount) coinRewardCount->SetValue(PopupGameover::kGiftCount);
      FormatCountdown(remaining, text);
      SetLabel(rewardTimeText, text.data(), 8);
    }
    co_await engine::NextFrame{};
  }
}

}  // namespace zumbly
