/*
 * Keeps the list of skin packs and sells them for coins. A product table is taken whole or not at
 * all, and the built-in rows replace one that cannot be read or is refused. A row's position is
 * its pack's kind, and a purchase uses that one number to index the products, the owned flags and
 * the event names. Sorting for display therefore returns indices and leaves the rows in place.
 * Purchases write directly to the coin and owned variables, and the check of stored skins falls
 * back to pack 0 when they disagree.
 */
#include "ui/coin_shop.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <numeric>

#include <fmt/format.h>

#include "engine/log.h"
#include "tables/csv_reader.h"

namespace zumbly {

CoinShopManager* CoinShopManager::instance_ = nullptr;

namespace {
// The position is the enum value, so this list must keep the order of CoinProductKind; parsing,
// the order check and the default rows all rest on it. A longer list would not compile, but a
// shorter one would leave empty names at the end.
constexpr std::array<std::string_view, kCoinProductKindCount> kKindNames = {
    "zumbly_skin", "fruit_skin",   "glasses_skin",   "donuts_skin",  "animal_skin",   "planet_skin",
    "aqua_skin",   "halloween_skin", "monster_skin", "dinosaur_skin", "bird_skin",    "dungeon_skin"};

// The attribution event of each pack's purchase; an empty entry sends nothing.
constexpr std::array<std::string_view, kCoinProductKindCount> kPurchaseEvents = {
    "", "buy_fruit_skin", "buy_glasses_skin", "buy_donuts_skin", "buy_animal_skin", "buy_planet_skin",
    "buy_aqua_skin", "buy_halloween_skin", "buy_monster_skin", "buy_dinosaur_skin", "buy_bird_skin",
    "buy_dungeon_skin"};

// Prices a player reaches by playing: a good game pays a few hundred to a few thousand coins,
// so the first pack comes after two or three of them and the last after many.
constexpr std::array<int32_t, kCoinProductKindCount> kDefaultPrices = {0,    1500, 2000, 3000, 3000, 4000,
                                                                       5000, 6000, 7000, 8000, 10000, 12000};

// Doubled braces are fmt's escape for a literal one, so kind 3 gives "{Shop_SkinPack3}".
std::string NameRef(int kind) { return fmt::format("{{Shop_SkinPack{0}}}", kind); }
}  // namespace

std::string_view CoinProductKindName(CoinProductKind kind) {
  const int k = static_cast<int>(kind);
  return k >= 0 && k < kCoinProductKindCount ? kKindNames[static_cast<size_t>(k)] : std::string_view{};
}

// The match is exact: a different letter case or a trailing space gives nothing.
std::optional<CoinProductKind> ParseCoinProductKind(std::string_view name) {
  for (int k = 0; k < kCoinProductKindCount; ++k)
    if (kKindNames[static_cast<size_t>(k)] == name) return static_cast<CoinProductKind>(k);
  return std::nullopt;
}

std::vector<CoinProduct> DefaultProducts() {
  std::vector<CoinProduct> out;
  for (int k = 0; k < kCoinProductKindCount; ++k)
    out.push_back({std::string(kKindNames[static_cast<size_t>(k)]), NameRef(k), kDefaultPrices[static_cast<size_t>(k)], nullptr});
  return out;
}

// Rows collect in a local list that is moved to `out` only after the last check, so a refused
// table leaves `out` as it was. `why` is written only on refusal.
bool ParseProductTable(std::string_view text, std::vector<CoinProduct>& out, std::string& why) {
  std::vector<CSVTextRecord> rows = CSVReader::ReadTextFromString(text);
  std::vector<CoinProduct> products;
  for (size_t i = 0; i < rows.size(); ++i) {
    const CSVTextRecord& r = rows[i];
    // Null means the column is missing, which differs from a cell that is there but empty. The
    // pointer leads into the record, so it is good only while `rows` lives.
    auto cell = [&r](const char* column) -> const std::string* {
      auto it = r.find(column);
      return it == r.end() ? nullptr : &it->second;
    };
    const std::string *id = cell("id"), *name = cell("name"), *price = cell("price");
    if (!id || !name || !price) {
      why = fmt::format("line {} lacks one of the columns id, name, price", i + 2);
      return false;
    }
    std::optional<CoinProductKind> kind = ParseCoinProductKind(*id);
    if (!kind) {
      why = fmt::format("line {}: '{}' is not a pack", i + 2, *id);
      return false;
    }
    // Row i must hold kind i, which also catches repeats and gaps: a second fruit_skin in row 2
    // has kind 1 and is refused.
    if (static_cast<size_t>(*kind) != i) {
      // A row past the last kind has no expected name; the min keeps the lookup inside the array,
      // so row 12 reports the name at 11.
      why = fmt::format("line {}: '{}' is out of kind order (expected {})", i + 2, *id, kKindNames[std::min<size_t>(i, kKindNames.size() - 1)]);
      return false;
    }
    int32_t p = 0;
    auto [end, ec] = std::from_chars(price->data(), price->data() + price->size(), p);
    // from_chars stops at the first character it cannot use, so "15.5" parses as 15 with `end`
    // short of the cell's end. An empty cell or a number too big for int32_t shows up in `ec`.
    if (ec != std::errc{} || end != price->data() + price->size() || p < 0 || p > kMaxPrice) {
      why = fmt::format("line {}: price '{}' of {} is not a whole number from 0 to {}", i + 2, *price, *id, kMaxPrice);
      return false;
    }
    products.push_back({*id, *name, p, nullptr});
  }
  // The rows are now kinds 0, 1, 2 and on without a gap, and an extra row has already failed, so
  // this catches a table cut short, an empty one included.
  if (products.size() != static_cast<size_t>(kCoinProductKindCount)) {
    why = fmt::format("{} packs listed, the game has {}", products.size(), kCoinProductKindCount);
    return false;
  }
  out = std::move(products);
  return true;
}

std::vector<CoinProduct> LoadProductTable(const std::string& path) {
  std::string text, why;
  std::vector<CoinProduct> out;
  if (!CSVReader::ReadText(path, text)) {
    engine::Log::Error("shop: the product table {} cannot be read; using the built-in prices", path);
    return DefaultProducts();
  }
  if (!ParseProductTable(text, out, why)) {
    engine::Log::Error("shop: the product table {} is refused ({}); using the built-in prices", path, why);
    return DefaultProducts();
  }
  return out;
}

std::vector<int> ShopOrder(const std::vector<CoinProduct>& products) {
  std::vector<int> order(products.size());
  std::iota(order.begin(), order.end(), 0);
  auto kindOf = [&products](int i) {
    std::optional<CoinProductKind> k = ParseCoinProductKind(products[static_cast<size_t>(i)].Id);
    return k ? static_cast<int>(*k) : kCoinProductKindCount + i;  // unknown ids go last, in list order
  };
  // Of the built-in prices, kinds 3 and 4 both cost 3000, so 3 comes first. An unknown id at index
  // 2 counts as kind 12 + 2 = 14, behind the known ones of equal price.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int32_t pa = products[static_cast<size_t>(a)].Price, pb = products[static_cast<size_t>(b)].Price;
    return pa != pb ? pa < pb : kindOf(a) < kindOf(b);
  });
  return order;
}

// ------------------------------------------------------------------ manager

void CoinShopManager::Awake() { engine::ClaimSingleInstance(this, instance_); }

void CoinShopManager::OnDestroy() { engine::ReleaseSingleInstance(this, instance_); }

CoinShopPurchaseResult CoinShopManager::Purchase(CoinProductKind kind) {
  const int k = static_cast<int>(kind);
  // The limit is the number of rows held, not the enum's size, so until `products` is filled each
  // kind is refused.
  if (k < 0 || k >= static_cast<int>(products.size())) {
    engine::Log::Error("Invalid coin product");
    return CoinShopPurchaseResult::InvalidProductKind;
  }
  const CoinProduct& p = products[static_cast<size_t>(k)];
  // Without a coin variable the balance counts as 0, and only a pack priced 0 gets through.
  const int balance = coin ? coin->Value() : 0;
  // Nothing has been written yet, so a refusal leaves coins and flags alone. Past this line the
  // subtraction cannot go below zero: 1700 coins and a price of 1500 leave 200.
  if (balance < p.Price) return CoinShopPurchaseResult::NotEnoughCoin;
  if (coin) coin->SetValue(balance - p.Price);
  if (k < static_cast<int>(hasSkins.size()) && hasSkins[static_cast<size_t>(k)]) hasSkins[static_cast<size_t>(k)]->SetValue(true);

  // The sale is complete by now; this part only picks the log line and cannot change the result.
  if (k >= static_cast<int>(kPurchaseEvents.size())) {
    engine::Log::Error("AdjustEventToken isn't exist : {}", p.Id);
  } else if (!kPurchaseEvents[static_cast<size_t>(k)].empty()) {
    engine::Log::Info("analytics: {}", kPurchaseEvents[static_cast<size_t>(k)]);
  }
  return CoinShopPurchaseResult::Success;
}

void CoinShopManager::CheckStoredSkins() {
  bool repair = false;
  if (hasSkins.size() != products.size()) {
    engine::Log::Error("shop: {} owned flags stored for {} packs; back to skin 0 owned and equipped", hasSkins.size(),
                       products.size());
    repair = true;
  }
  // The smaller size bounds the index into both lists. With n at 0, each equipped number fails the
  // range test below.
  const int n = static_cast<int>(std::min(hasSkins.size(), products.size()));
  if (currentFruitSkin && !repair) {
    const int s = currentFruitSkin->Value();
    if (s < 0 || s >= n) {
      engine::Log::Error("shop: equipped skin {} is not a pack (0..{}); back to skin 0 owned and equipped", s, n - 1);
      repair = true;
    } else if (hasSkins[static_cast<size_t>(s)] && !hasSkins[static_cast<size_t>(s)]->Value()) {
      engine::Log::Error("shop: equipped skin {} is not owned; back to skin 0 owned and equipped", s);
      repair = true;
    }
  }
  // Runs with or without a repair, because pack 0 is the fallback and has to be owned. It comes
  // before the equipped number is set, so skin 0 is owned by the time it is equipped.
  if (!hasSkins.empty() && hasSkins[0] && !hasSkins[0]->Value()) hasSkins[0]->SetValue(true);
  if (repair && currentFruitSkin) currentFruitSkin->SetValue(0);
}

}  // namespace zumbly
