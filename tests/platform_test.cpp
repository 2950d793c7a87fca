// The platform facade: sign-in, the four snapshots and their three-minute refresh, profile
// loading, the native-screen flag, and the player record's load after sign-in.
#include "services/platform.h"

#include <gtest/gtest.h>

#include "data/cloud_data.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "support/fake_platform.h"

namespace zumbly {
namespace {

using testing::FakePlatform;

constexpr float kStep = 0.25f;  // exact in binary, so the clock lands on the marks the tests name

// Builds a board answer for the player `me`, with ranks that follow the order of the ids, starting
// at 1.
LeaderboardData Answer(const std::string& me, std::vector<std::string> rows) {
  LeaderboardData d;
  d.Id = "score";
  d.UserID = me;
  int rank = 1;
  for (const std::string& id : rows) {
    LeaderboardElement e;
    e.UserID = id;
    e.Rank = rank++;
    // The rank has already moved on to the next row here, so the first row gets rank 1 and value
    // 998, the second rank 2 and value 997. Values fall as ranks grow.
    e.Value = 1000 - rank;
    d.Scores.push_back(e);
  }
  return d;
}

// The platform holds plain pointers to the record, the boards and the texts. They are declared
// before the engine, so they are destroyed after it and outlive the objects that use them.
struct Facade {
  CloudData record;
  LeaderboardInfo daily, allTime, myDaily, myAllTime;
  VariableString dailyText, allTimeText;
  engine::Engine engine;
  FakePlatform* backend = nullptr;
  Platform* platform = nullptr;

  explicit Facade(const std::function<void(FakePlatform&)>& prepare = {}) {
    // No store is attached, so preferences from an earlier test are not carried into this one.
    engine::PlayerPrefs::SetStore(nullptr);
    engine::Log::Clear();
    platform = engine::GameObject::Create("Platform")->AddComponent<Platform>();
    platform->dailyLeaderboard = &daily;
    platform->allTimeLeaderboard = &allTime;
    platform->myDailyLeaderboard = &myDaily;
    platform->myAllTimeLeaderboard = &myAllTime;
    platform->dailyRefreshTimeText = &dailyText;
    platform->allTimeRefreshTimeText = &allTimeText;
    platform->cloudData = &record;
    // Runs only when the platform asks for its backend, so `backend` is null until then and tests
    // run a frame before using it. `prepare` is captured by copy because the constructor's
    // argument is gone by that time; `this` is captured too, so a Facade must stay where it was
    // built.
    platform->createBackend = [this, prepare] {
      auto b = std::make_unique<FakePlatform>();
      backend = b.get();
      if (prepare) prepare(*b);
      return b;
    };
  }
  // Runs frames until the facade's clock has reached `seconds`.
  void RunTo(double seconds) {
    while (engine::Time::realtimeSinceStartup() + kStep <= seconds + 1e-9) engine.Frame(kStep);
  }
  // One refresh sends two requests, one for the top scores and one for the rows around the player,
  // so this count grows by two for each refresh of a cycle.
  size_t Requests(LeaderboardUpdateCycle c) const {
    size_t n = 0;
    for (const auto& r : backend->boardRequests) n += r.cycle == c ? 1 : 0;
    return n;
  }
};

TEST(PlatformFacade, SignInLoadsTheRecordAndEndsTheFirstLoadButAsksNoBoardsInTheFirstThreeMinutes) {
  Facade f([](FakePlatform& b) { b.cloud["data"] = R"({"MaxScore":900,"ClearCount":3})"; });
  int firstLoads = 0, loaded = 0;
  f.platform->OnFirstLoadCompleted().AddLambda([&] {
    ++firstLoads;
    // Checked inside the callback, because after the frame both counters are 1 whichever came
    // first.
    EXPECT_EQ(loaded, 1) << "the record is asked for before the first load ends";
  });
  f.record.OnLoaded().AddLambda([&] { ++loaded; });
  f.engine.Frame(kStep);
  EXPECT_EQ(firstLoads, 1);
  EXPECT_EQ(f.record.MaxScore, 900);
  EXPECT_TRUE(f.platform->Authenticated());
  EXPECT_TRUE(f.backend->boardRequests.empty()) << "both refresh times start at 0";
}

TEST(PlatformFacade, AFailedSignInEndsTheFirstLoadAndLoadsNothing) {
  Facade f([](FakePlatform& b) {
    b.loginSucceeds = false;
    b.cloud["data"] = R"({"MaxScore":900})";
  });
  int firstLoads = 0, loaded = 0;
  f.platform->OnFirstLoadCompleted().AddLambda([&] { ++firstLoads; });
  f.record.OnLoaded().AddLambda([&] { ++loaded; });
  f.RunTo(200);  // the timed refresh still asks: the backend answers it as it can
  EXPECT_EQ(firstLoads, 1);
  EXPECT_EQ(loaded, 0);
  EXPECT_FALSE(f.record.IsCloudDataLoaded());
  // The cloud holds 900, but without a sign-in the record keeps its initial 0. That nothing is
  // saved either matters as much: a save now would write the empty record over the stored one.
  EXPECT_EQ(f.record.MaxScore, 0);
  EXPECT_EQ(f.backend->cloudSaves, 0);
}

TEST(PlatformFacade, NoBackendSaysSoAndAnswersCallersWithAFailure) {
  engine::PlayerPrefs::SetStore(nullptr);
  engine::Engine engine;
  // Cleared after the engine is built, so the count below covers only what the platform logs.
  engine::Log::Clear();
  // createBackend is left unset here, which is what makes the platform report the missing backend
  // on its first frame.
  Platform* p = engine::GameObject::Create("Platform")->AddComponent<Platform>();
  engine.Frame(kStep);
  ASSERT_EQ(engine::Log::Messages(engine::LogLevel::Error).size(), 1u);
  EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Error)[0], "Current Platform is not set.");
  bool answered = false;
  // The callback is answered within the call, without a frame, so a caller waiting for the record
  // is not left hanging.
  p->LoadCloud("data", [&](bool ok, const std::string&) { answered = !ok; });
  EXPECT_TRUE(answered);
}

TEST(PlatformFacade, UpdatesWithinThreeMinutesSendNothingAndAForcedOneSendsAtOnce) {
  Facade f;
  f.RunTo(200);  // the timer's first refresh came just after 180 s
  // Two requests are one refresh: the first was sent just after 180 s and the next is not due
  // until after 360 s.
  ASSERT_EQ(f.Requests(LeaderboardUpdateCycle::Daily), 2u);
  int callbacks = 0;
  f.RunTo(300);
  f.platform->UpdateDailyLeaderboard([&] { ++callbacks; });  // 100 s or so after the last one
  EXPECT_EQ(f.Requests(LeaderboardUpdateCycle::Daily), 2u);
  EXPECT_EQ(callbacks, 0) << "not even the callback runs";
  // Skips the three-minute limit that stopped the call above and sends both requests at once.
  f.platform->ForcedUpdateDailyLeaderboard([&] { ++callbacks; });
  EXPECT_EQ(f.Requests(LeaderboardUpdateCycle::Daily), 4u);
  EXPECT_EQ(callbacks, 2) << "one per answer";
  // The forced refresh restarts the count: 00:00 half a second before the mark; the first frame
  // past it empties the text and asks again (the frames after count down the new cycle).
  f.RunTo(300 + 179.5);
  EXPECT_EQ(f.dailyText.Value(), "00:00");
  EXPECT_EQ(f.Requests(LeaderboardUpdateCycle::Daily), 4u);
  f.RunTo(300 + 180 + kStep);
  EXPECT_EQ(f.dailyText.Value(), "");
  EXPECT_EQ(f.Requests(LeaderboardUpdateCycle::Daily), 6u);
  // The all-time cycle kept its own count.
  EXPECT_EQ(f.Requests(LeaderboardUpdateCycle::AllTime), 4u);
}

TEST(PlatformFacade, TheCountdownReadsMinutesAndSeconds) {
  Facade f;
  // 180 - 54.75 = 125.25 s, which is 2 minutes and 5 seconds; the quarter second is not shown.
  f.RunTo(54.75);  // 125.25 s left
  EXPECT_EQ(f.dailyText.Value(), "02:05");
  EXPECT_EQ(f.allTimeText.Value(), "02:05");
}

TEST(PlatformFacade, AnswersFillTheSnapshotsAndEveryIdIsAskedForOnce) {
  Facade f([](FakePlatform& b) {
    // Three of the four boards get rows; the daily one around the player is left without, and its
    // answer still counts as an update below.
    b.boards[FakePlatform::Key(LeaderboardPosition::TopScores, LeaderboardUpdateCycle::Daily)] = Answer("me", {"ann", "bob", "me"});
    b.boards[FakePlatform::Key(LeaderboardPosition::TopScores, LeaderboardUpdateCycle::AllTime)] = Answer("me", {"cid", "ann"});
    b.boards[FakePlatform::Key(LeaderboardPosition::PlayerCentered, LeaderboardUpdateCycle::AllTime)] = Answer("me", {"ann", "me"});
    b.profiles["ann"] = {"Ann", "ann", false, nullptr, PlatformUserState::Offline};
    b.profiles["me"] = {"Me", "me", false, nullptr, PlatformUserState::Online};
  });
  f.engine.Frame(kStep);
  int updates = 0, userLoads = 0;
  f.platform->OnLeaderboardUpdate().AddLambda([&] { ++updates; });
  f.platform->OnUserLoaded().AddLambda([&] { ++userLoads; });
  f.platform->ForcedUpdateDailyLeaderboard();
  f.platform->ForcedUpdateAllTimeLeaderboard();
  // Two refreshes with two answers each, and the event fires once per answer.
  EXPECT_EQ(updates, 4);
  EXPECT_EQ(f.daily.Scores().size(), 3u);
  EXPECT_EQ(f.allTime.Scores()[0].UserID, "cid");
  EXPECT_EQ(f.myAllTime.Scores().size(), 2u);
  f.engine.Frame(kStep);  // profiles are asked for on the next frame, once for all answers
  ASSERT_EQ(f.backend->userRequests.size(), 1u);
  // The ids of all the boards are joined, without repeats and in sorted order: "ann" is on three
  // of them but is asked for once.
  EXPECT_EQ(f.backend->userRequests[0], (std::vector<std::string>{"ann", "bob", "cid", "me"}));
  EXPECT_EQ(userLoads, 1);
  EXPECT_EQ(f.platform->UserProfiles().at("ann").UserName, "Ann");
  // The backend has no profile for "bob", so he gets no entry, and the check after the next frame
  // shows that he is not asked for again.
  EXPECT_EQ(f.platform->UserProfiles().count("bob"), 0u);
  f.engine.Frame(kStep);
  EXPECT_EQ(f.backend->userRequests.size(), 1u) << "nothing new, nothing asked";
}

TEST(PlatformFacade, AFailedAnswerKeepsTheLastSnapshotAndStillSaysSo) {
  Facade f([](FakePlatform& b) {
    b.boards[FakePlatform::Key(LeaderboardPosition::TopScores, LeaderboardUpdateCycle::Daily)] = Answer("me", {"ann"});
  });
  f.engine.Frame(kStep);
  f.platform->ForcedUpdateDailyLeaderboard();
  // Set after one good refresh, so there is a snapshot that the failed one could lose.
  f.backend->leaderboardsFail = true;
  int updates = 0;
  f.platform->OnLeaderboardUpdate().AddLambda([&] { ++updates; });
  f.platform->ForcedUpdateDailyLeaderboard();
  // Both requests failed, yet listeners are told twice, so a screen waiting for an answer can stop
  // waiting.
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(f.daily.Scores().size(), 1u);
  // One error for each failed request; the good refresh before them logged none.
  EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Error).size(), 2u);
}

TEST(PlatformFacade, TheLeaderboardFlagClearsTwoFramesAfterTheReturn) {
  Facade f;
  f.engine.Frame(kStep);
  f.platform->ShowAllLeaderboardUI();
  EXPECT_TRUE(f.platform->IsLeaderboardShow());
  f.engine.SendApplicationPause(true);
  f.engine.Frame(kStep);
  EXPECT_TRUE(f.platform->IsLeaderboardShow()) << "going to the background does nothing";
  f.engine.SendApplicationPause(false);
  EXPECT_TRUE(f.platform->IsLeaderboardShow()) << "an interstitial asked for on the return is refused";
  // The return itself leaves the flag up, and so does the first frame after it; only the second
  // frame lowers it. Code that runs on the return therefore still sees the leaderboard as shown.
  f.engine.Frame(kStep);
  EXPECT_TRUE(f.platform->IsLeaderboardShow());
  f.engine.Frame(kStep);
  EXPECT_FALSE(f.platform->IsLeaderboardShow());
}

}  // namespace
}  // namespace zumbly
