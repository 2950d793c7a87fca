// The saved board record ("GameData"): its one reader and one writer, and what a record must
// hold for the game to take it. The reader checks the whole record before anything is applied;
// a record that fails is refused whole and the board starts empty.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace zumbly {

struct SavedPiece {
  int kind = 0;
  engine::Vector3 position{};  // local position in the pieces' parent
  engine::Vector3 rotation{};  // local Euler angles, degrees
};

struct SavedBoard {
  int current = 0;  // kind of the held piece
  int next = 0;     // kind of the next piece
  // False when the record has no "Fruits" member: kinds and score only, no loaded event.
  bool hasFruits = true;
  std::vector<SavedPiece> fruits;
  bool lastChanceUsed = false;
  int score = 0;
};

// Where a restored piece's centre may lie, in the pieces' parent space: the box with some slack.
// The defaults only keep coordinates far from where floats and the physics break down.
struct BoardBounds {
  float minX = -1e4f, maxX = 1e4f;
  float minY = -1e4f, maxY = 1e4f;
};

inline constexpr size_t kMaxSavedPieces = 1024;         // the box holds some 150 of the smallest pieces
inline constexpr size_t kMaxSavedBoardBytes = 1 << 20;  // a full box is some 25 KB
inline constexpr float kMaxSavedDepth = 1000.0f;        // |z|: pieces sit at z 0, sorted by order
inline constexpr float kMaxSavedAngle = 1e9f;           // degrees; a rolling piece's angle grows freely

// Whether one piece may be restored: a board kind, every coordinate finite, the centre inside
// `bounds`, depth and angles within the limits above. `why` (when given) says what is wrong.
bool SavedPieceFits(const SavedPiece& piece, const BoardBounds& bounds, std::string* why = nullptr);

// The reader. True and `out` filled when the whole record is usable; else false, `why` giving
// the first reason, and `out` left as it was.
bool ReadSavedBoard(std::string_view text, const BoardBounds& bounds, SavedBoard& out, std::string& why);
// The writer: compact JSON, members in the record's order. Writes "Fruits" whatever hasFruits says.
std::string WriteSavedBoard(const SavedBoard& board);

}  // namespace zumbly
