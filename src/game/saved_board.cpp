/*
 * Turns a board into JSON text and back. ReadSavedBoard checks size, then syntax, then each
 * member, and passes every piece through SavedPieceFits, stopping at the first failure with its
 * reason in `why`. It fills a local board and moves it to the caller's only at the end.
 * WriteSavedBoard uses the same member names and the same Coordinate order, so the two must change
 * together.
 */
#include "game/saved_board.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "game/fruit_settings.h"

namespace zumbly {

namespace {

using Json = nlohmann::ordered_json;

// The record's member names, written once for the reader and the writer.
namespace member {
constexpr const char* kCurrentFruit = "CurrentFruit";
constexpr const char* kNextFruit = "NextFruit";
constexpr const char* kFruits = "Fruits";
constexpr const char* kIsLastChanceUsed = "IsLastChanceUsed";
constexpr const char* kScore = "Score";
constexpr const char* kKind = "Kind";
// A piece's six coordinates, in the order they are written.
constexpr const char* kCoordinates[6] = {"PositionX", "PositionY", "PositionZ", "RotationX", "RotationY", "RotationZ"};
}  // namespace member

// Maps index 0..5 to position x, y, z, then rotation x, y, z, matching kCoordinates. The pointer
// leads into `p`, so it must not outlive it.
float* Coordinate(SavedPiece& p, int i) {
  float* slots[6] = {&p.position.x, &p.position.y, &p.position.z, &p.rotation.x, &p.rotation.y, &p.rotation.z};
  return slots[i];
}

// A 32-bit integer member within [lo, hi].
bool ReadInt(const Json& j, const char* name, int lo, int hi, int& out, std::string& why) {
  auto it = j.find(name);
  if (it == j.end() || !it->is_number_integer()) {
    why = fmt::format("\"{}\" is missing or not an integer", name);
    return false;
  }
  // Unsigned values are compared unsigned: 18446744073709551615 read as int64_t would wrap to -1
  // and could pass. They skip `lo`, which is enough because the callers here pass a `lo` of 0 or
  // less.
  bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(hi)
                                       : it->get<int64_t>() >= lo && it->get<int64_t>() <= hi;
  if (!fits) {
    why = fmt::format("\"{}\" is {}, outside {}..{}", name, it->dump(), lo, hi);
    return false;
  }
  out = it->get<int>();
  return true;
}

}  // namespace

bool SavedPieceFits(const SavedPiece& p, const BoardBounds& b, std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (!IsBoardKind(p.kind)) return fail(fmt::format("a piece has the unknown kind {}", p.kind));
  // Coordinate needs a piece it may write to, hence the copy.
  SavedPiece copy = p;
  // Must come before the range tests: a NaN makes each of their comparisons false and would slip
  // through.
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(*Coordinate(copy, i))) return fail(fmt::format("a piece's \"{}\" is not a finite number", member::kCoordinates[i]));
  const engine::Vector3& at = p.position;
  // The edges count as inside: with maxX 5, a centre at exactly 5 is accepted.
  if (at.x < b.minX || at.x > b.maxX || at.y < b.minY || at.y > b.maxY)
    return fail(fmt::format("a piece at ({}, {}) lies outside the box ({}..{}, {}..{})", at.x, at.y, b.minX, b.maxX, b.minY, b.maxY));
  if (std::fabs(at.z) > kMaxSavedDepth) return fail(fmt::format("a piece's depth {} is past {}", at.z, kMaxSavedDepth));
  for (float a : {p.rotation.x, p.rotation.y, p.rotation.z})
    if (std::fabs(a) > kMaxSavedAngle) return fail(fmt::format("a piece's angle {} is past {}", a, kMaxSavedAngle));
  return true;
}

bool ReadSavedBoard(std::string_view text, const BoardBounds& bounds, SavedBoard& out, std::string& why) {
  // Tested before parsing, so an oversized text costs no parsing work.
  if (text.size() > kMaxSavedBoardBytes) {
    why = fmt::format("it is {} bytes, more than a full box can need", text.size());
    return false;
  }
  // With exceptions off, malformed text gives a discarded value, tested below, instead of a throw.
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    why = "it is not a JSON object";
    return false;
  }
  SavedBoard b;
  // The || stops at the first failure, so `why` keeps the first reason.
  if (!ReadInt(j, member::kCurrentFruit, 0, kPieceKindCount - 1, b.current, why) ||
      !ReadInt(j, member::kNextFruit, 0, kPieceKindCount - 1, b.next, why))
    return false;
  // The flag may be absent, which leaves it false, but one that is present with another type, null
  // included, refuses the record. The score below works alike, with 0 as its default.
  if (auto it = j.find(member::kIsLastChanceUsed); it != j.end()) {
    if (!it->is_boolean()) {
      why = fmt::format("\"{}\" is not a boolean", member::kIsLastChanceUsed);
      return false;
    }
    b.lastChanceUsed = it->get<bool>();
  }
  if (j.contains(member::kScore) && !ReadInt(j, member::kScore, 0, std::numeric_limits<int32_t>::max(), b.score, why))
    return false;
  auto fr = j.find(member::kFruits);
  b.hasFruits = fr != j.end();
  if (b.hasFruits) {
    if (!fr->is_array()) {
      why = fmt::format("\"{}\" is not an array", member::kFruits);
      return false;
    }
    if (fr->size() > kMaxSavedPieces) {
      why = fmt::format("it holds {} pieces, more than the {} a box can hold", fr->size(), kMaxSavedPieces);
      return false;
    }
    for (const Json& e : *fr) {
      if (!e.is_object()) {
        why = "a piece entry is not an object";
        return false;
      }
      SavedPiece p;
      // Takes the whole int range, leaving an unknown kind to SavedPieceFits, which names it as
      // such.
      if (!ReadInt(e, member::kKind, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), p.kind, why))
        return false;
      for (int i = 0; i < 6; ++i) {
        auto it = e.find(member::kCoordinates[i]);
        if (it == e.end() || !it->is_number()) {
          why = fmt::format("a piece's \"{}\" is missing or not a number", member::kCoordinates[i]);
          return false;
        }
        // Checked as the double it was written as: past float's range it would turn infinite.
        double v = it->get<double>();
        // 1e39 is a fine double but beyond a float's limit of about 3.4e38. The negated form would
        // refuse a NaN as well.
        if (!(std::fabs(v) <= std::numeric_limits<float>::max())) {
          why = fmt::format("a piece's \"{}\" is {}, beyond what a float holds", member::kCoordinates[i], it->dump());
          return false;
        }
        *Coordinate(p, i) = static_cast<float>(v);
      }
      if (!SavedPieceFits(p, bounds, &why)) return false;
      b.fruits.push_back(p);
    }
  }
  out = std::move(b);
  return true;
}

std::string WriteSavedBoard(const SavedBoard& board) {
  Json j;
  j[member::kCurrentFruit] = board.current;
  j[member::kNextFruit] = board.next;
  // Starts as an explicit array so that an empty board writes [], since a null here would be
  // refused by the reader.
  Json fruits = Json::array();
  for (const SavedPiece& p : board.fruits) {
    Json e;
    e[member::kKind] = p.kind;
    SavedPiece copy = p;
    // The float widens to double exactly, so the reader's cast back gives the same value.
    // Coordinates must be finite: JSON has no NaN, and the null written instead would make the
    // record unreadable.
    for (int i = 0; i < 6; ++i) e[member::kCoordinates[i]] = *Coordinate(copy, i);
    fruits.push_back(std::move(e));
  }
  j[member::kFruits] = std::move(fruits);
  j[member::kIsLastChanceUsed] = board.lastChanceUsed;
  j[member::kScore] = board.score;
  return j.dump();
}

}  // namespace zumbly
