// The piece catalogue's reader and writer: every file the game cannot use is refused whole, with
// one error line, and the built-in values are played instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/board_content.h"
#include "engine/log.h"
#include "game/fruit_settings.h"

namespace zumbly {
namespace {

using engine::Log;
using engine::LogLevel;

std::string Fixture(const std::string& name) { return std::string(ZUMBLY_SOURCE_DIR) + "/tests/fixtures/catalogue/" + name; }

TEST(Catalogue, AFileOutsideWhatTheGameCanUseIsRefusedWholeWithOneLine) {
  // The reason is searched for inside the error line, so it need only be part of it. The numbers
  // sit just outside what a type can hold: 1e+39 is above the largest float (about 3.4e38), 1e-50
  // is below the smallest one (about 1.4e-45), and 18446744073709551615 is 2^64 - 1, past int64.
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"name_not_a_string.json", "kind 3: \"name\" is not a text"},
      {"name_null.json", "kind 0: \"name\" is not a text"},
      {"radius_past_float.json", "kind 7: \"radius\" is 1e+39"},
      {"radius_below_float.json", "kind 0: \"radius\" is 1e-50"},
      {"radius_too_wide_for_the_box.json", "kind 10: \"radius\" is 40"},
      {"skins_two_billion.json", "\"skins\" is 2000000000"},
      {"skins_zero.json", "\"skins\" is 0"},
      {"score_negative.json", "kind 5: \"score\" is -3"},
      {"score_past_int64.json", "kind 5: \"score\" is 18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Log::Clear();
    Catalogue got;
    // Dirties the target first, so the comparison with DefaultCatalogue() shows that a refused
    // load resets the field instead of leaving the caller's value.
    got.skins = 99;
    EXPECT_FALSE(LoadCatalogue(Fixture(c.file), got));
    EXPECT_EQ(got, DefaultCatalogue());
    std::vector<std::string> errors = Log::Messages(LogLevel::Error);
    // Stops the test here on a wrong count, because the next lines read errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("built-in values"), std::string::npos) << errors[0];
  }
}

TEST(Catalogue, HugeSkinCountsBuildOnlyTheSkinsTheGameHas) {
  Log::Clear();
  // Sizing the lists by the file's own count would ask for two billion entries per kind.
  BoardAssets assets(MetadataSprites(), Fixture("skins_two_billion.json"));
  EXPECT_EQ(assets.hasSkins.size(), static_cast<size_t>(kSkinCount));
  ASSERT_EQ(assets.fruitSettings.data.size(), static_cast<size_t>(kPieceKindCount));
  for (const FruitData& d : assets.fruitSettings.data) EXPECT_EQ(d.Skins.size(), static_cast<size_t>(kSkinCount));
  EXPECT_FLOAT_EQ(assets.fruitSettings.data[7].Radius, DefaultCatalogue().kinds[7].radius);
}

TEST(Catalogue, WhatTheWriterWritesReadsBackTheSameAndTheShippedFileIsTheBuiltIn) {
  Catalogue shipped;
  ASSERT_TRUE(LoadCatalogue(AssetPath("catalogue.json"), shipped));
  // Ties the shipped JSON to the compiled values: changing one without the other fails here.
  EXPECT_EQ(shipped, DefaultCatalogue());

  // At the bounds, and with names a label must carry as they are.
  Catalogue edge = DefaultCatalogue();
  edge.skins = 1;
  // The quotes need escaping in JSON and the ü is more than one byte in UTF-8; both must survive
  // the round trip.
  edge.kinds[0] = {"ein Stück \"klein\"", static_cast<float>(kMinPieceRadius), 0};
  // The name limit counts bytes, and 'x' is one byte, so this name is exactly as long as allowed.
  edge.kinds[10] = {std::string(kMaxKindNameBytes, 'x'), static_cast<float>(kMaxPieceRadius), kMaxMergeScore};
  for (const Catalogue& c : {DefaultCatalogue(), edge}) {
    Catalogue back;
    std::string why;
    ASSERT_TRUE(ParseCatalogue(WriteCatalogue(c), back, why)) << why;
    EXPECT_EQ(back, c);
  }

  std::string why;
  // Unlike LoadCatalogue, which falls back to the defaults, a failed ParseCatalogue leaves its
  // target alone. The text is one byte over the limit, and the reason must speak of bytes.
  Catalogue untouched = edge;
  EXPECT_FALSE(ParseCatalogue(std::string(kMaxCatalogueBytes + 1, ' '), untouched, why));
  EXPECT_NE(why.find("bytes"), std::string::npos);
  EXPECT_EQ(untouched, edge);
}

}  // namespace
}  // namespace zumbly
