// Leaving during the game-over sequence, on the real board headless: whichever way the process
// goes, the lost game reaches the player's record and the stored board is the empty one; coming
// back from the background, the sequence goes on and the game counts once.
#include <gtest/gtest.h>

#include <string>

#include "data/cloud_data.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/saved_board.h"
#include "presentation/timeline.h"
#include "support/ingame_fixture.h"

namespace zumbly {
namespace {

struct LostBoard : testing::InGameFixture {
  LostBoard() : InGameFixture(5) {
    assets.cloudData.MaxScore = 300;
    assets.cloudData.ClearCount = 4;
    assets.score.SetValue(1234);
    // The piece that lost the game, above the line.
    gm->CreateFruit(FruitKind::Three, {0, 6, 0}, {0, 0, 0});
    gm->GameOver();
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  // The player record as stored, read back the way the next start reads it.
  CloudDataFormat StoredRecord() const {
    CloudDataFormat f;
    EXPECT_TRUE(CloudData::FromJson(engine::PlayerPrefs::GetString(CloudData::kPrefsKey, ""), f));
    return f;
  }
  std::string StoredBoard() const { return engine::PlayerPrefs::GetString(GameManager::kGameDataKey, ""); }
};

TEST(GameOver, LeavingDuringTheSequenceRecordsTheLostGameAndStoresTheEmptyBoard) {
  struct Case {
    const char* way;
    float after;  // seconds into the sequence: before the picture, and between it and the record
  };
  for (const Case c : {Case{"quit", 0.1f}, Case{"quit", 0.45f}, Case{"save and quit", 0.1f},
                       Case{"save and quit", 0.45f}, Case{"background", 0.1f}, Case{"background", 0.45f}}) {
    SCOPED_TRACE(std::string(c.way) + " after " + std::to_string(c.after) + " s");
    LostBoard b;
    b.Seconds(c.after);
    ASSERT_TRUE(b.gm->gameoverTimeline->playing());
    ASSERT_EQ(b.assets.cloudData.ClearCount, 4);  // the sequence has not recorded the game yet
    const std::string way = c.way;
    if (way == "quit") b.engine.SendApplicationQuit();
    else if (way == "save and quit") b.gm->SaveAndQuit();
    else b.engine.SendApplicationPause(true);  // and then the process is killed
    const CloudDataFormat stored = b.StoredRecord();
    EXPECT_EQ(stored.MaxScore, 1234);
    EXPECT_EQ(stored.ClearCount, 5);
    EXPECT_EQ(b.StoredBoard(), WriteSavedBoard(SavedBoard{}));
  }
}

TEST(GameOver, BackFromTheBackgroundTheSequenceGoesOnAndTheGameCountsOnce) {
  LostBoard b;
  int ended = 0;
  engine::Subscription sub = b.gm->OnGameEnded().SubscribeLambda([&ended] { ++ended; });
  b.Seconds(0.2f);
  b.engine.SendApplicationPause(true);
  EXPECT_EQ(b.assets.cloudData.ClearCount, 5);
  EXPECT_EQ(ended, 0);  // the sequence's own step still ends it on screen
  b.engine.SendApplicationPause(false);
  b.Seconds(1.2f);
  EXPECT_FALSE(b.gm->gameoverTimeline->playing());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(b.assets.cloudData.ClearCount, 5);
  EXPECT_EQ(b.StoredRecord().ClearCount, 5);
  for (Fruit* f : Fruit::ActivatedFruits()) {
    if (f == b.gm->CurrentFruit()) continue;
    EXPECT_EQ(f->State(), FruitState::Died);
  }
  EXPECT_EQ(b.StoredBoard(), WriteSavedBoard(SavedBoard{}));
}

}  // namespace
}  // namespace zumbly
