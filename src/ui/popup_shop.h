// The skin shop: a Skin tab listing the packs (cheapest first), each a widget that buys, equips
// or shows its pack in use, and a Coin tab with the free coin gift (a rewarded ad, three in 24
// hours, the same count and window as the game-over popup's). The coin counter counts up to the
// balance whenever it changes.
//
// Every widget pointer is one of the popup's own children (they live as long as it does); the
// variables, the manager and the table are run-wide and outlive every scene.
#pragma once

#include <array>
#include <string>

#include "data/variable.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/subscription.h"
#include "engine/ui.h"
#include "tables/google_sheet_table.h"
#include "ui/coin_shop.h"
#include "ui/popup.h"

namespace zumbly {

class TabControl;
class PopupAlert;

// Spins its image while enabled: z = unscaled time x 50 degrees.
class ZRotation : public engine::Component {
 public:
  engine::Image* image = nullptr;  // this object's when left empty
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine Spin();
};

// A pack's owned / equipped state and its equip button.
class SkinBehaviour : public engine::Component {
 public:
  VariableInt* currentFruitSkin = nullptr;
  int skinIndex = 0;
  engine::Button* buyButton = nullptr;
  engine::Button* equipButton = nullptr;
  engine::GameObject* alreadyEquip = nullptr;
  engine::GameObject* effect01 = nullptr;
  engine::GameObject* effect02 = nullptr;
  float trailSpeed = 1.0f;               // not read
  std::vector<engine::Vector2> points;   // not read
  std::vector<VariableBool*> hasSkins;   // the owned flags, one per pack

  void SetSkinIndex(int index) { skinIndex = index; }
  void OnEnable() override;
  void OnDisable() override;
  void Refresh();
  void OnClickEquip();
  void Equip();  // what the confirmation's Yes does

 private:
  engine::Subscriptions subs_;
};

// A pack's name, banner, price and buy confirmation.
class CoinProductBehaviour : public engine::Component {
 public:
  engine::Button* purchaseButton = nullptr;
  engine::Text* displayText = nullptr;
  engine::Image* banner = nullptr;
  engine::Text* priceText = nullptr;
  CoinProductKind kind = CoinProductKind::zumbly_skin;
  const GoogleSheetTable* table = nullptr;

  void SetKind(CoinProductKind type) { kind = type; }
  void OnEnable() override;
  void OnDisable() override;
  void OnClickBuy();

 private:
  void Buy();
  engine::Subscriptions subs_;
};

class PopupShop : public Popup {
 public:
  engine::Button* closeButton = nullptr;
  TabControl* tabControl = nullptr;
  engine::Text* coinText = nullptr;
  VariableInt* coin = nullptr;
  VariableInt* coinPrev = nullptr;
  VariableInt* coinRewardCount = nullptr;
  engine::GameObject* redDot = nullptr;
  engine::Text* coinRewardCountText = nullptr;
  engine::Button* coinRewardButton = nullptr;
  VariableLong* coinRewardTime = nullptr;
  engine::Text* rewardTimeText = nullptr;
  engine::GameObject* freeMark = nullptr;
  engine::Transform* m_ShopContent = nullptr;
  engine::Template m_ShopWidget;  // builds one pack widget (SkinBehaviour + CoinProductBehaviour)

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void Navigate(ShopKind kind);
  void Navigate(ShopKind kind, int content);

  void OnClickGift();
  void GrantGift();
  // The pack widgets, in list order (built when the shop is first active).
  const std::vector<engine::GameObject*>& widgets() const { return widgets_; }
  bool counting() const { return static_cast<bool>(counting_); }

 private:
  void BuildList();
  void RefreshGift();
  void ShowCoin(int value);
  void OnCoinChanged(int value);
  void OnCountChanged(int value);
  void OnBuyCoin() { Navigate(ShopKind::Coin); }
  void StartCountUp();
  engine::Routine CountUp();
  engine::Routine GiftTimer();

  engine::Subscriptions subs_;
  engine::RoutineId counting_;
  std::vector<engine::GameObject*> widgets_;
  bool built_ = false;
};

// The shop's alert texts, rendered through the alert's own table and keys.
PopupAlert* OpenShopAlert();

}  // namespace zumbly
