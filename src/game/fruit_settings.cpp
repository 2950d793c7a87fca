/*
 * Turns catalogue text into the per-kind table kept in FruitSettings. LoadCatalogue reads the file
 * and passes its text to ParseCatalogue, falling back on DefaultCatalogue when either step fails;
 * BuildFruitData joins a Catalogue with a sprite source to fill settings.data. Position identifies
 * a kind throughout: index 0 is FruitKind::One, and the name is only a label. The sprite pointers
 * stored at the end are borrowed, so whatever owns the sprites must outlive the settings.
 */
#include "game/fruit_settings.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fmt/format.h>

#include "engine/log.h"

namespace zumbly {

namespace {
constexpr std::array<std::string_view, 12> kKindNames = {"One", "Two",   "Three", "Four",   "Five",  "Six",
                                                         "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"};
}

// A negative kind wraps to a huge size_t in the cast, so the single upper-bound test turns it into
// "?" as well.
std::string_view FruitKindName(FruitKind k) {
  auto i = static_cast<size_t>(k);
  return i < kKindNames.size() ? kKindNames[i] : std::string_view{"?"};
}

// Kinds 0..10 pass; FruitKind::Twelve is 11, so it has a name but is refused here.
bool IsBoardKind(int kind) { return kind >= 0 && kind < kPieceKindCount; }

Catalogue DefaultCatalogue() {
  Catalogue c;
  // Both tables need a value for each kind: if kPieceKindCount grew alone, the missing entries
  // would be zero, and a radius of 0 is below what ParseCatalogue accepts.
  const float radii[kPieceKindCount] = {0.62f, 0.82f, 1.0f, 1.2f, 1.45f, 1.7f, 1.95f, 2.2f, 2.5f, 2.8f, 3.15f};
  const int scores[kPieceKindCount] = {1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 66};
  for (int k = 0; k < kPieceKindCount; ++k)
    c.kinds.push_back({std::string(kKindNames[static_cast<size_t>(k)]), radii[k], scores[k]});
  return c;
}

std::string AssetPath(const std::string& relative) {
  // Read on each call; a variable that is set but empty counts as unset and gives the compiled-in
  // folder.
  const char* env = std::getenv("ZUMBLY_ASSETS");
  std::string base = env && *env ? env : ZUMBLY_ASSET_DIR;
  return base + "/" + relative;
}

namespace {
// The catalogue's member names, for the reader and the writer alike.
namespace member {
// Written for human readers only: ParseCatalogue ignores it, as it does other members it does not
// know.
constexpr const char* kAbout = "about";
constexpr const char* kSkins = "skins";
constexpr const char* kKinds = "kinds";
constexpr const char* kName = "name";
constexpr const char* kRadius = "radius";
constexpr const char* kScore = "score";
}  // namespace member

using Json = nlohmann::ordered_json;

// An integer member within [lo, hi]; false with the reason otherwise.
bool ReadBoundedInt(const Json& j, const char* name, int64_t lo, int64_t hi, int64_t& out, std::string& why) {
  auto it = j.find(name);
  // Only numbers written as integers pass: 5.0 is stored as floating point and refused, even
  // though its value is whole.
  if (it == j.end() || !it->is_number_integer()) {
    why = fmt::format("\"{}\" is missing or not an integer", name);
    return false;
  }
  // An unsigned value past int64 reads as "too large" rather than wrapping round.
  bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(hi) : true;
  // hi + 1 merely stands in for a value too large to convert. A negative number is stored signed,
  // so it skips the unsigned test and is caught by v < lo.
  int64_t v = fits ? it->get<int64_t>() : hi + 1;
  if (!fits || v < lo || v > hi) {
    why = fmt::format("\"{}\" is {}, outside {}..{}", name, it->dump(), lo, hi);
    return false;
  }
  out = v;
  return true;
}
}  // namespace

bool ParseCatalogue(std::string_view text, Catalogue& out, std::string& why) {
  if (text.size() > kMaxCatalogueBytes) {
    why = fmt::format("it is {} bytes, more than the {} a catalogue can need", text.size(), kMaxCatalogueBytes);
    return false;
  }
  // With exceptions off, malformed text yields a discarded value, which the next test reports like
  // any other non-object.
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    why = "it is not a JSON object";
    return false;
  }
  auto kinds = j.find(member::kKinds);
  if (kinds == j.end() || !kinds->is_array()) {
    why = fmt::format("it has no \"{}\" array", member::kKinds);
    return false;
  }
  if (kinds->size() != static_cast<size_t>(kPieceKindCount)) {
    why = fmt::format("it lists {} kinds, the board needs {}", kinds->size(), kPieceKindCount);
    return false;
  }
  // Filled on the side and moved into `out` only after the last kind passes, so an early return
  // leaves the caller's catalogue intact.
  Catalogue c;
  // Optional: without the member, c.skins keeps its default of kSkinCount.
  if (j.contains(member::kSkins)) {
    int64_t skins = 0;
    if (!ReadBoundedInt(j, member::kSkins, 1, kSkinCount, skins, why)) return false;
    c.skins = static_cast<int>(skins);
  }
  for (size_t i = 0; i < kinds->size(); ++i) {
    const Json& k = (*kinds)[i];
    auto fail = [&](const std::string& what) {
      why = fmt::format("kind {}: {}", i, what);
      return false;
    };
    if (!k.is_object()) return fail("not an object");
    CatalogueEntry e;
    // The default name follows the entry's place in the array; a name in the file replaces it
    // without moving the entry to another kind.
    e.name = std::string(kKindNames[i]);
    if (auto name = k.find(member::kName); name != k.end()) {
      if (!name->is_string()) return fail(fmt::format("\"{}\" is not a text", member::kName));
      e.name = name->get<std::string>();
      if (e.name.empty() || e.name.size() > kMaxKindNameBytes)
        return fail(fmt::format("\"{}\" is empty or longer than {} bytes", member::kName, kMaxKindNameBytes));
    }
    // The radius is checked as the double it was written as: past float's range it would
    // become infinity, and below it zero, on the way to a float.
    auto radius = k.find(member::kRadius);
    if (radius == k.end() || !radius->is_number()) return fail(fmt::format("\"{}\" is missing or not a number", member::kRadius));
    double r = radius->get<double>();
    // Written as a negated range so that a NaN, which fails every comparison, would be refused
    // too.
    if (!(r >= kMinPieceRadius && r <= kMaxPieceRadius))
      return fail(fmt::format("\"{}\" is {}, outside {}..{}", member::kRadius, radius->dump(), kMinPieceRadius, kMaxPieceRadius));
    e.radius = static_cast<float>(r);
    int64_t score = 0;
    // Passing `why` to a lambda that assigns `why` works because the new string is fully formatted
    // before the assignment.
    if (!ReadBoundedInt(k, member::kScore, 0, kMaxMergeScore, score, why)) return fail(why);
    e.score = static_cast<int32_t>(score);
    c.kinds.push_back(std::move(e));
  }
  out = std::move(c);
  return true;
}

std::string WriteCatalogue(const Catalogue& catalogue) {
  Json j;
  j[member::kAbout] =
      "Tuned values of the eleven piece kinds: radius in world units (the piece's scale is radius x 0.65), score paid "
      "when two of the kind merge.";
  j[member::kSkins] = catalogue.skins;
  Json kinds = Json::array();
  // Each radius widens from float to double, so 0.62f is written as about 0.62000000477; narrowing
  // it on reading gives the same float back.
  for (const CatalogueEntry& e : catalogue.kinds)
    kinds.push_back({{member::kName, e.name}, {member::kRadius, e.radius}, {member::kScore, e.score}});
  j[member::kKinds] = std::move(kinds);
  // Invalid UTF-8 in a name is written as the replacement character, where the default handler
  // would throw.
  return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

bool LoadCatalogue(const std::string& path, Catalogue& out) {
  out = DefaultCatalogue();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Log::Error("catalogue '{}' cannot be read; using the built-in values", path);
    return false;
  }
  // Read one byte past the bound, so an oversized file is told apart without reading all of it.
  std::string text(kMaxCatalogueBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer ends the read early, so gcount gives the true length; without
  // the trim, the leftover zero bytes would make the JSON invalid.
  text.resize(static_cast<size_t>(in.gcount()));
  std::string why;
  if (!ParseCatalogue(text, out, why)) {
    engine::Log::Error("catalogue '{}' is not usable ({}); using the built-in values", path, why);
    out = DefaultCatalogue();
    return false;
  }
  return true;
}

PieceSpriteSource MetadataSprites() {
  // One shared set of size-only sprites, kept alive by the source itself.
  auto store = std::make_shared<std::map<std::string, engine::Sprite>>();
  // Copies of the returned function share one store. Map nodes do not move on insertion, so
  // earlier pointers stay valid until the last copy is destroyed.
  return [store](int skin, int kind, std::string_view part) -> const engine::Sprite* {
    std::string key = std::to_string(skin) + "/" + std::to_string(kind) + "/" + std::string(part);
    auto it = store->find(key);
    if (it != store->end()) return &it->second;
    engine::Sprite s;
    s.name = "fruit/" + key;
    // At 100 pixels a unit, skin 0 measures 2 units across and the others 2.56.
    float px = skin == 0 ? 200.0f : 256.0f;
    s.rect = {0, 0, px, px};
    s.pixelsPerUnit = 100.0f;
    return &store->emplace(key, s).first->second;
  };
}

void BuildFruitData(FruitSettings& settings, const Catalogue& catalogue, const PieceSpriteSource& sprites) {
  // Rebuilding destroys the old entries, so pointers or references into settings.data must be
  // fetched again afterwards.
  settings.data.clear();
  for (size_t k = 0; k < catalogue.kinds.size(); ++k) {
    FruitData d;
    d.Radius = catalogue.kinds[k].radius;
    d.Score = catalogue.kinds[k].score;
    for (int s = 0; s < catalogue.skins; ++s) {
      int kind = static_cast<int>(k);
      // The parts follow the field order of FruitSkinData, and the push order makes
      // data[kind].Skins[skin] the lookup.
      d.Skins.push_back({sprites(s, kind, "body"), sprites(s, kind, "face_open"), sprites(s, kind, "face_closed"),
                         sprites(s, kind, "face_collision"), sprites(s, kind, "face_alarm")});
    }
    settings.data.push_back(std::move(d));
  }
}

}  // namespace zumbly
