#include "game/fruit_settings.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log.h"

namespace zumbly {

namespace {
constexpr std::array<std::string_view, 12> kKindNames = {"One", "Two",   "Three", "Four",   "Five",  "Six",
                                                         "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"};
}

std::string_view FruitKindName(FruitKind k) {
  auto i = static_cast<size_t>(k);
  return i < kKindNames.size() ? kKindNames[i] : std::string_view{"?"};
}

bool IsBoardKind(int kind) { return kind >= 0 && kind < kPieceKindCount; }

Catalogue DefaultCatalogue() {
  Catalogue c;
  const float radii[kPieceKindCount] = {0.62f, 0.82f, 1.0f, 1.2f, 1.45f, 1.7f, 1.95f, 2.2f, 2.5f, 2.8f, 3.15f};
  const int scores[kPieceKindCount] = {1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 66};
  for (int k = 0; k < kPieceKindCount; ++k)
    c.kinds.push_back({std::string(kKindNames[static_cast<size_t>(k)]), radii[k], scores[k]});
  return c;
}

std::string AssetPath(const std::string& relative) {
  const char* env = std::getenv("ZUMBLY_ASSETS");
  std::string base = env && *env ? env : ZUMBLY_ASSET_DIR;
  return base + "/" + relative;
}

bool LoadCatalogue(const std::string& path, Catalogue& out) {
  out = DefaultCatalogue();
  std::ifstream in(path);
  if (!in) {
    engine::Log::Error("catalogue '{}' cannot be read; using the built-in values", path);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("kinds") || !j["kinds"].is_array()) {
    engine::Log::Error("catalogue '{}' is not a JSON object with a \"kinds\" array; using the built-in values", path);
    return false;
  }
  const auto& kinds = j["kinds"];
  if (kinds.size() != static_cast<size_t>(kPieceKindCount)) {
    engine::Log::Error("catalogue '{}' lists {} kinds, the board needs {}; using the built-in values", path,
                       kinds.size(), kPieceKindCount);
    return false;
  }
  Catalogue c;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const auto& k = kinds[i];
    if (!k.is_object() || !k.contains("radius") || !k["radius"].is_number() || !k.contains("score") ||
        !k["score"].is_number_integer() || k["radius"].get<double>() <= 0) {
      engine::Log::Error("catalogue '{}': kind {} needs a positive \"radius\" and an integer \"score\"; using the built-in values",
                         path, i);
      return false;
    }
    std::string name = k.value("name", std::string(kKindNames[i]));
    c.kinds.push_back({name, k["radius"].get<float>(), k["score"].get<int32_t>()});
  }
  if (j.contains("skins")) {
    if (j["skins"].is_number_integer() && j["skins"].get<int>() >= 1) c.skins = j["skins"].get<int>();
    else engine::Log::Warning("catalogue '{}': \"skins\" is not a positive integer; keeping {}", path, c.skins);
  }
  out = std::move(c);
  return true;
}

PieceSpriteSource MetadataSprites() {
  // One shared set of size-only sprites, kept alive by the source itself.
  auto store = std::make_shared<std::map<std::string, engine::Sprite>>();
  return [store](int skin, int kind, std::string_view part) -> const engine::Sprite* {
    std::string key = std::to_string(skin) + "/" + std::to_string(kind) + "/" + std::string(part);
    auto it = store->find(key);
    if (it != store->end()) return &it->second;
    engine::Sprite s;
    s.name = "fruit/" + key;
    float px = skin == 0 ? 200.0f : 256.0f;
    s.rect = {0, 0, px, px};
    s.pixelsPerUnit = 100.0f;
    return &store->emplace(key, s).first->second;
  };
}

void BuildFruitData(FruitSettings& settings, const Catalogue& catalogue, const PieceSpriteSource& sprites) {
  settings.data.clear();
  for (size_t k = 0; k < catalogue.kinds.size(); ++k) {
    FruitData d;
    d.Radius = catalogue.kinds[k].radius;
    d.Score = catalogue.kinds[k].score;
    for (int s = 0; s < catalogue.skins; ++s) {
      int kind = static_cast<int>(k);
      d.Skins.push_back({sprites(s, kind, "body"), sprites(s, kind, "face_open"), sprites(s, kind, "face_closed"),
                         sprites(s, kind, "face_collision"), sprites(s, kind, "face_alarm")});
    }
    settings.data.push_back(std::move(d));
  }
}

}  // namespace zumbly
