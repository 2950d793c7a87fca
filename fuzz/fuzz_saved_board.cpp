// The saved board's reader on any text: it never crashes, takes only pieces the game can
// restore in the box, and what it takes the writer writes back to the same board.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "game/fruit_settings.h"
#include "game/saved_board.h"

FUZZ_QUIET_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zumbly;
  fuzz::ClearLog();
  // The game's own box (7 wide, floor at -6, drop line at 6.5) with its slack.
  const BoardBounds box{-5.6f, 5.6f, -8.1f, 21.1f};
  SavedBoard b;
  std::string why;
  if (!ReadSavedBoard(fuzz::Text(data, size), box, b, why)) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(b.fruits.empty());
    return 0;
  }
  FUZZ_CHECK(IsBoardKind(b.current) && IsBoardKind(b.next));
  FUZZ_CHECK(b.score >= 0);
  FUZZ_CHECK(b.fruits.size() <= kMaxSavedPieces);
  for (const SavedPiece& p : b.fruits) {
    FUZZ_CHECK(SavedPieceFits(p, box));
    FUZZ_CHECK(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.rotation.z));
  }
  SavedBoard back;
  FUZZ_CHECK(ReadSavedBoard(WriteSavedBoard(b), box, back, why));
  FUZZ_CHECK(back.current == b.current && back.next == b.next && back.score == b.score &&
             back.lastChanceUsed == b.lastChanceUsed && back.fruits.size() == b.fruits.size());
  for (size_t i = 0; i < b.fruits.size(); ++i) {
    FUZZ_CHECK(back.fruits[i].kind == b.fruits[i].kind);
    FUZZ_CHECK(back.fruits[i].position == b.fruits[i].position);
    FUZZ_CHECK(back.fruits[i].rotation == b.fruits[i].rotation);
  }
  return 0;
}
