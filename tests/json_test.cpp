/*
 * Checks that JSON is written in insertion order and as valid UTF-8, and that bad input ends in an
 * empty result or a fallback instead of an exception. The tests read warnings back from the shared
 * log, so the fixture empties it and silences its echo before each one.
 */
#include "engine/json.h"

#include <gtest/gtest.h>

namespace {

using engine::Json;
using engine::JsonMember;
using engine::Log;
using engine::LogLevel;

class JsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    Log::SetEcho(false, false);
  }
  // The echo setting is static and outlives the fixture, so it is set again for later tests.
  void TearDown() override { Log::SetEcho(true, false); }
};

TEST_F(JsonTest, MembersKeepTheOrderTheyWereWrittenIn) {
  Json record;
  record["CurrentFruit"] = 2;
  record["NextFruit"] = 0;
  record["Fruits"] = Json::array();
  record["IsLastChanceUsed"] = false;
  record["Score"] = 120;
  // Sorted keys would put Fruits before NextFruit, so comparing the whole string catches a
  // reordering.
  EXPECT_EQ(engine::DumpJson(record),
            R"({"CurrentFruit":2,"NextFruit":0,"Fruits":[],"IsLastChanceUsed":false,"Score":120})");
}

TEST_F(JsonTest, MalformedTextIsLoggedNotThrown) {
  for (const char* text : {"", "{", "{\"Score\":}", "[1,2", "nul"}) {
    SCOPED_TRACE(text);
    // Without this, the warning from an earlier text would satisfy the check for the next.
    Log::Clear();
    EXPECT_FALSE(engine::ParseJson(text, "saved board").has_value());
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "saved board"));
  }
  auto ok = engine::ParseJson(R"({"Score":5})", "saved board");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(JsonMember(*ok, "Score", 0), 5);
}

TEST_F(JsonTest, MembersOfTheWrongKindGiveTheFallback) {
  Json j = Json::parse(R"({"Score":"12","Kind":3,"Big":4294967296,"Neg":-1,"X":1.5,"Used":true,"Name":"a"})");
  EXPECT_EQ(JsonMember(j, "Score", -1), -1);  // a text, even of digits
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "\"Score\""));
  EXPECT_EQ(JsonMember(j, "Kind", -1), 3);
  // 4294967296 is 2^32 and would wrap to 0, as -1 would wrap to 255 in a byte; the fallbacks
  // differ from both.
  EXPECT_EQ(JsonMember<int32_t>(j, "Big", -1), -1);    // past 32 bits
  EXPECT_EQ(JsonMember<int64_t>(j, "Big", -1), 4294967296);
  EXPECT_EQ(JsonMember<uint8_t>(j, "Neg", 7), 7);      // negative into unsigned
  EXPECT_EQ(JsonMember(j, "X", 0.0f), 1.5f);
  EXPECT_EQ(JsonMember(j, "Kind", 0.0f), 3.0f);        // an integer is a fine float
  EXPECT_EQ(JsonMember(j, "Used", false), true);
  EXPECT_EQ(JsonMember(j, "Kind", false), false);      // a number is not a boolean
  EXPECT_EQ(JsonMember<std::string>(j, "Name", ""), "a");
  EXPECT_EQ(JsonMember(j, "Missing", 9), 9);
  EXPECT_EQ(JsonMember(Json::array(), "Score", 9), 9);  // not an object at all
}

TEST_F(JsonTest, InvalidUtf8IsReplacedOnWriting) {
  // The literal is split because \xFF would otherwise take the b as another hex digit. The bad
  // byte comes out as U+FFFD, EF BF BD.
  Json j = {{"Name", std::string("a\xFF" "b")}};
  EXPECT_EQ(engine::DumpJson(j), "{\"Name\":\"a\xEF\xBF\xBD" "b\"}");
}

}  // namespace
