// One reset puts every process-wide list and slot back as a fresh process has it, and the
// recorder stays bounded however long a run goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/process_state.h"
#include "engine/font.h"
#include "engine/haptics.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "game/fruit.h"
#include "game/recorder.h"
#include "game/sfx.h"
#include "services/services.h"

using namespace zumbly;

// The font chain address and the first random draw are taken right after one reset and serve as
// the expected values after the second. Whatever ran earlier in the process cannot shift them.
TEST(ProcessState, OneResetClearsEngineAndGameState) {
  ResetProcessState();
  const engine::FontChain* defaultFonts = &engine::UiFontChain();
  // InitState(99) below reseeds the generator, so drawing this same number again at the end shows
  // that the seed was put back. The wide range makes a chance match unlikely.
  const int first = engine::Random::Range(0, 1 << 30);

  struct Marked : AdService {};
  SetAds(std::make_unique<Marked>());
  // Kept only to compare addresses. SetAds took ownership of the object, so this pointer must not
  // be dereferenced after the reset.
  AdService* marked = &Ads();
  engine::Input::SetPointer({10, 10}, true);
  engine::Input::Update();
  engine::Log::Warning("left over");
  engine::Haptics::Vibrate(40);
  engine::Random::InitState(99);
  engine::PlayerPrefs::SetInt("Left", 1);
  Fruit::SetUniqueZ(3.0f);
  Recorder::Celebration("doge01");
  Recorder::CoinText(5);
  Recorder::Vibration(40);
  Recorder::Merge(3, 10, true);
  PlaySfx("merge");

  ResetProcessState();

  EXPECT_EQ(engine::Input::touchCount(), 0);
  EXPECT_TRUE(engine::Log::Entries().empty());
  EXPECT_TRUE(engine::Haptics::Calls().empty());
  EXPECT_EQ(engine::Random::Range(0, 1 << 30), first);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Left", 0), 0);
  EXPECT_EQ(&engine::UiFontChain(), defaultFonts);  // no chain set: the default one
  EXPECT_EQ(Fruit::UniqueZ(), 0.0f);
  EXPECT_TRUE(Recorder::Celebrations().empty());
  EXPECT_TRUE(Recorder::CoinTexts().empty());
  EXPECT_TRUE(Recorder::Vibrations().empty());
  EXPECT_EQ(Recorder::Merges().merges, 0);
  // Kinds start at 0 in the test below, so -1 is the value for no merge yet.
  EXPECT_EQ(Recorder::Merges().largestKind, -1);
  EXPECT_TRUE(RequestedSfx().empty());
  EXPECT_NE(&Ads(), marked);
}

TEST(Recorder, KeepsOnlyTheLatestEntries) {
  ResetProcessState();
  // Ten entries more than the recorder keeps, so 0 to 9 drop out: the front becomes 10 and the
  // last is kKeep + 9.
  for (int i = 0; i < static_cast<int>(Recorder::kKeep) + 10; ++i) {
    Recorder::CoinText(i);
    Recorder::Celebration("c" + std::to_string(i));
    Recorder::Merge(i % 11, 1, i % 2 == 0);
  }
  // An assertion that stops the test, because front() on an empty list is undefined.
  ASSERT_EQ(Recorder::CoinTexts().size(), Recorder::kKeep);
  EXPECT_EQ(Recorder::CoinTexts().front(), 10);
  EXPECT_EQ(Recorder::Celebrations().back(), "c" + std::to_string(Recorder::kKeep + 9));
  // The totals are sums, not lists: they count every merge.
  EXPECT_EQ(Recorder::Merges().merges, static_cast<int>(Recorder::kKeep) + 10);
  EXPECT_EQ(Recorder::Merges().largestKind, 10);
  ResetProcessState();
}
