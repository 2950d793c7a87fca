// The saved board's reader and writer: a record the game cannot restore is refused whole with
// one reason, and whatever the game saves, it loads.
#include "game/saved_board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/log.h"
#include "engine/prefs.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "support/ingame_fixture.h"

namespace zumbly {
namespace {

const BoardBounds kBox{-5.0f, 5.0f, -8.0f, 15.0f};

std::string Piece(const std::string& x, const std::string& y = "-5", const std::string& z = "0", const std::string& rz = "30",
                  const std::string& kind = "3") {
  return "{\"Kind\":" + kind + ",\"PositionX\":" + x + ",\"PositionY\":" + y + ",\"PositionZ\":" + z +
         ",\"RotationX\":0,\"RotationY\":0,\"RotationZ\":" + rz + "}";
}
std::string Board(const std::string& fruits, const std::string& score = "120", const std::string& current = "2") {
  return "{\"CurrentFruit\":" + current + ",\"NextFruit\":1,\"Fruits\":[" + fruits + "],\"IsLastChanceUsed\":true,\"Score\":" +
         score + "}";
}

TEST(SavedBoard, ARecordTheGameCannotRestoreIsRefusedWholeWithOneReason) {
  std::string many;
  for (size_t i = 0; i <= kMaxSavedPieces; ++i) many += (i ? "," : "") + Piece("0");
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {Board(Piece("0.5") + "," + Piece("1e39")), "\"PositionX\" is 1e+39, beyond what a float holds"},
      {Board(Piece("0.5", "-1e39")), "\"PositionY\" is -1e+39"},
      {Board(Piece("null")), "\"PositionX\" is missing or not a number"},  // how a NaN used to be saved
      {Board(Piece("0.5") + "," + Piece("50")), "outside the box"},
      {Board(Piece("0.5", "-3e4")), "outside the box"},
      {Board(Piece("0.5", "-5", "1e6")), "depth"},
      {Board(Piece("0.5", "-5", "0", "1e30")), "angle"},
      {Board(Piece("0.5", "-5", "0", "0", "44")), "unknown kind 44"},
      {Board(Piece("0.5", "-5", "0", "0", "4294967299")), "\"Kind\" is 4294967299"},
      {Board("", "-1"), "\"Score\" is -1"},
      {Board("", "3000000000"), "\"Score\" is 3000000000"},
      {Board("", "0", "11"), "\"CurrentFruit\" is 11"},
      {Board(many), "more than the 1024"},
      {std::string(kMaxSavedBoardBytes + 1, ' '), "bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 200));
    SavedBoard out;
    out.score = 7;
    std::string why;
    EXPECT_FALSE(ReadSavedBoard(c.text, kBox, out, why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(out.score, 7);  // nothing applied
    EXPECT_TRUE(out.fruits.empty());
  }
}

TEST(SavedBoard, TheWriterAndTheReaderAgreeUpToTheBounds) {
  SavedBoard b;
  b.current = 10;
  b.next = 0;
  b.lastChanceUsed = true;
  b.score = std::numeric_limits<int32_t>::max();
  b.fruits = {{0, {kBox.minX, kBox.minY, -kMaxSavedDepth}, {0, 0, -kMaxSavedAngle}},
              {10, {kBox.maxX, kBox.maxY, kMaxSavedDepth}, {0, 0, 359.5f}},
              {5, {0.1f, -5.25f, 0.001f}, {0, 0, -0.0f}}};
  std::string text = WriteSavedBoard(b);
  SavedBoard back;
  std::string why;
  ASSERT_TRUE(ReadSavedBoard(text, kBox, back, why)) << why;
  EXPECT_EQ(back.current, b.current);
  EXPECT_EQ(back.next, b.next);
  EXPECT_EQ(back.score, b.score);
  EXPECT_TRUE(back.lastChanceUsed);
  EXPECT_TRUE(back.hasFruits);
  ASSERT_EQ(back.fruits.size(), b.fruits.size());
  for (size_t i = 0; i < b.fruits.size(); ++i) {
    EXPECT_EQ(back.fruits[i].kind, b.fruits[i].kind);
    EXPECT_EQ(back.fruits[i].position, b.fruits[i].position);
    EXPECT_EQ(back.fruits[i].rotation, b.fruits[i].rotation);
  }
  // An empty board, as a finished game leaves, reads back empty.
  ASSERT_TRUE(ReadSavedBoard(WriteSavedBoard(SavedBoard{}), kBox, back, why)) << why;
  EXPECT_TRUE(back.fruits.empty());
  EXPECT_EQ(back.score, 0);
}

// Drops pieces across the box and checks every save on the way; then breaks two pieces the way
// the physics or a fall out of the box could, and checks the save still loads without them.
TEST(SavedBoard, WhateverTheGameSavesItLoads) {
  testing::InGameFixture s(5);
  const BoardBounds bounds = s.gm->SavedBoardBounds();
  EXPECT_LT(bounds.minX, -3.5f);  // the box is 7 wide, with some slack past its walls
  EXPECT_GT(bounds.maxX, 3.5f);
  EXPECT_LT(bounds.maxX, 10.0f);
  auto expectLoads = [&](size_t pieces) {
    std::string text = s.gm->GameDataJson();
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    SavedBoard b;
    std::string why;
    ASSERT_TRUE(ReadSavedBoard(text, bounds, b, why)) << why << "\n" << text;
    EXPECT_EQ(b.fruits.size(), pieces);
  };
  const float xs[] = {-3.2f, 3.2f, 0.0f, -1.7f, 1.7f, -2.6f, 2.6f, 0.8f, -0.8f, 3.4f, -3.4f, 0.3f};
  for (int i = 0; i < 24; ++i) {
    engine::Vector3 at = s.scene.camera->WorldToScreenPoint({xs[i % 12], s.gm->DropY(), 0});
    s.finger.pos = {at.x, at.y};
    s.finger.down = true;
    s.Frames(1);
    s.finger.down = false;
    s.Frames(i % 3 == 0 ? 3 : 45);  // some saves catch a piece in its fall
    size_t onBoard = 0;
    for (Fruit* f : Fruit::ActivatedFruits()) onBoard += f != s.gm->CurrentFruit() ? 1 : 0;
    std::string text = s.gm->GameDataJson();
    SavedBoard b;
    std::string why;
    ASSERT_TRUE(ReadSavedBoard(text, bounds, b, why)) << why << "\n" << text;
    EXPECT_LE(b.fruits.size(), onBoard);
    EXPECT_GE(b.fruits.size() + 1, onBoard);  // at most the piece still in its first fall is held back
  }

  std::vector<Fruit*> pieces;
  for (Fruit* f : Fruit::ActivatedFruits())
    if (f != s.gm->CurrentFruit()) pieces.push_back(f);
  ASSERT_GE(pieces.size(), 3u);
  engine::Log::Clear();
  pieces[0]->transform()->SetLocalPosition({std::numeric_limits<float>::infinity(), 0, 0});
  pieces[1]->transform()->SetLocalPosition({0, -400.0f, 0});  // fallen out of the box
  expectLoads(pieces.size() - 2);
  EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Warning).size(), 2u);
}

}  // namespace
}  // namespace zumbly
