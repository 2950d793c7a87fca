// The piece catalogue's reader on any text: it never crashes, never takes what the game cannot
// use, and what it takes the writer writes back to the same catalogue.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "game/fruit_settings.h"

FUZZ_QUIET_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zumbly;
  fuzz::ClearLog();
  Catalogue c;
  std::string why;
  if (!ParseCatalogue(fuzz::Text(data, size), c, why)) {
    FUZZ_CHECK(!why.empty());
    return 0;
  }
  FUZZ_CHECK(c.kinds.size() == static_cast<size_t>(kPieceKindCount));
  FUZZ_CHECK(c.skins >= 1 && c.skins <= kSkinCount);
  for (const CatalogueEntry& e : c.kinds) {
    FUZZ_CHECK(e.radius >= static_cast<float>(kMinPieceRadius) && e.radius <= static_cast<float>(kMaxPieceRadius));
    FUZZ_CHECK(e.score >= 0 && e.score <= kMaxMergeScore);
    FUZZ_CHECK(!e.name.empty() && e.name.size() <= kMaxKindNameBytes);
  }
  Catalogue back;
  FUZZ_CHECK(ParseCatalogue(WriteCatalogue(c), back, why));
  // The reader only takes valid UTF-8 names, so the writer has nothing to replace.
  FUZZ_CHECK(back == c);
  return 0;
}
