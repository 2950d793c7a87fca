// The skin shop's products and purchases. The product table is a data file
// (assets/shop_products.csv): one line per pack in kind order, its id, the key of its display
// name and its price in coins. The banners are drawn from each pack's own piece art.
//
// The manager points at run-wide assets (the coin balance, the owned flags, the equipped skin);
// they outlive every scene. Banner sprites belong to the sprite library and live for the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/variable.h"
#include "engine/object.h"
#include "engine/render.h"
#include "engine/subscription.h"

namespace zumbly {

enum class CoinProductKind : int32_t {
  zumbly_skin = 0, fruit_skin, glasses_skin, donuts_skin, animal_skin, planet_skin,
  aqua_skin, halloween_skin, monster_skin, dinosaur_skin, bird_skin, dungeon_skin
};
inline constexpr int kCoinProductKindCount = 12;

enum class CoinShopPurchaseResult : int32_t { Success = 0, InvalidProductKind = 1, NotEnoughCoin = 2 };

enum class ShopKind : int32_t { Skin = 0, Coin = 1 };

// "donuts_skin" and back; an unknown name or value gives nothing / "".
std::string_view CoinProductKindName(CoinProductKind kind);
std::optional<CoinProductKind> ParseCoinProductKind(std::string_view name);

struct CoinProduct {
  std::string Id;           // a CoinProductKind member's name
  std::string DisplayName;  // a key reference such as "{Shop_SkinPack3}", rendered through the table
  int32_t Price = 0;        // coins
  const engine::Sprite* Banner = nullptr;
};

// Reads the product table's text ("id;name;price" header, one line per pack). Every line is
// checked: an unknown id, an id out of kind order, a price that is not a whole number in
// 0..kMaxPrice, or a count other than one line per kind refuses the whole table, with `why`.
inline constexpr int32_t kMaxPrice = 10'000'000;
bool ParseProductTable(std::string_view text, std::vector<CoinProduct>& out, std::string& why);
// The file under assets/; on a missing or bad file one error line and the built-in table.
std::vector<CoinProduct> LoadProductTable(const std::string& path);
// What the game ships with, the same as the file.
std::vector<CoinProduct> DefaultProducts();

// Product indices sorted for the list: by price, ties in kind order.
std::vector<int> ShopOrder(const std::vector<CoinProduct>& products);

class CoinShopManager : public engine::Component {
 public:
  static CoinShopManager* Instance() { return instance_; }

  VariableInt* coin = nullptr;
  std::vector<CoinProduct> products;  // in CoinProductKind order
  std::vector<VariableBool*> hasSkins;  // one owned flag per kind
  VariableInt* currentFruitSkin = nullptr;

  engine::Subscription storedSkinsCheck;  // to the settings' first load

  const std::vector<CoinProduct>& Products() const { return products; }

  void Awake() override;
  void OnDestroy() override;

  // Takes the price from the balance and marks the pack owned. The balance never goes below
  // zero; an unknown kind changes nothing.
  CoinShopPurchaseResult Purchase(CoinProductKind kind);

  // Stored data that cannot be right (an owned list that does not have one flag per pack, an
  // equipped pack out of range or not owned) is logged and put back to "skin 0 owned and
  // equipped". Call after the preferences are loaded.
  void CheckStoredSkins();

 private:
  static CoinShopManager* instance_;
};

}  // namespace zumbly
