// The piece catalogue: per kind its size, score and the sprites of every skin set, plus the
// skin in use and which skin sets the player owns.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/variable.h"
#include "engine/render.h"

namespace zumbly {

enum class FruitKind : int32_t { One = 0, Two, Three, Four, Five, Six, Seven, Eight, Nine, Ten, Eleven, Twelve };

constexpr int kPieceKindCount = 11;  // One..Eleven are ever on the board; Twelve is never made
constexpr int kSkinCount = 12;

std::string_view FruitKindName(FruitKind k);
bool IsBoardKind(int kind);  // One..Eleven

struct FruitSkinData {
  const engine::Sprite* Sprite = nullptr;
  const engine::Sprite* Animation01 = nullptr;  // eyes open (idle)
  const engine::Sprite* Animation02 = nullptr;  // eyes closed (blink)
  const engine::Sprite* Animation03 = nullptr;  // collision
  const engine::Sprite* Animation04 = nullptr;  // deadline and died
};

struct FruitData {
  std::vector<FruitSkinData> Skins;
  float Radius = 1.0f;
  int32_t Score = 0;
};

class FruitSettings {
 public:
  VariableInt* currentSkin = nullptr;
  std::vector<VariableBool*> hasSkins;
  std::vector<FruitData> data;

  VariableInt& CurrentSkin() const { return *currentSkin; }
  const std::vector<VariableBool*>& HasSkins() const { return hasSkins; }
  const std::vector<FruitData>& Data() const { return data; }
};

// Tuned values of one kind, as the catalogue file gives them.
struct CatalogueEntry {
  std::string name;
  float radius = 1.0f;
  int32_t score = 0;
  bool operator==(const CatalogueEntry&) const = default;
};

struct Catalogue {
  std::vector<CatalogueEntry> kinds;  // One..Eleven, in kind order
  int skins = kSkinCount;             // 1..kSkinCount: the skin sets the art and the shop have
  bool operator==(const Catalogue&) const = default;
};

// What the game can use of a catalogue; a file past any of these is refused whole. A piece
// wider than the box (7 units inside, a piece's world radius is 0.65 x its radius) could never
// be dropped, and one too small to see or touch is no piece at all.
inline constexpr double kMinPieceRadius = 0.1;
inline constexpr double kMaxPieceRadius = 5.0;
inline constexpr int32_t kMaxMergeScore = 1'000'000;  // a whole board of the largest merges stays far from int32's end
inline constexpr size_t kMaxKindNameBytes = 64;
inline constexpr size_t kMaxCatalogueBytes = 1 << 20;

// The values the game ships with; the catalogue file is expected to hold the same.
Catalogue DefaultCatalogue();
// The one reader of the catalogue: the whole text is checked against the bounds above before
// anything is taken. False, `why` saying the first thing wrong, and `out` untouched when bad.
bool ParseCatalogue(std::string_view text, Catalogue& out, std::string& why);
// The one writer: what ParseCatalogue reads back as the same catalogue.
std::string WriteCatalogue(const Catalogue& catalogue);
// Reads assets/catalogue.json. On a missing or bad file: logs one error, fills `out` with the
// defaults and returns false.
bool LoadCatalogue(const std::string& path, Catalogue& out);
std::string AssetPath(const std::string& relative);

// Where piece sprites come from: (skin, kind, part) to a sprite; part is "body", "face_open",
// "face_closed", "face_collision" or "face_alarm". nullptr leaves the slot empty.
using PieceSpriteSource = std::function<const engine::Sprite*(int skin, int kind, std::string_view part)>;

// Sprites that carry only their size (200 px for skin 0, 256 px for the others, 100 px a unit),
// for headless runs that never draw.
PieceSpriteSource MetadataSprites();

// Fills settings.data from the catalogue and the sprite source.
void BuildFruitData(FruitSettings& settings, const Catalogue& catalogue, const PieceSpriteSource& sprites);

}  // namespace zumbly
