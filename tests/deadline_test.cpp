// The deadline and the warning line on a headless board with real physics: pieces held still
// above the line (gravity off) are timed, turn red, and lose the game; the warning sprite blinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/board_content.h"
#include "engine/log.h"
#include "game/deadline.h"
#include "game/warning_line.h"
#include "support/board_fixture.h"

using namespace zumbly;
using zumbly::testing::BoardFixture;

namespace {

// A board with both trigger areas. The controller only lends the catalogue (its dropping stays
// out of these tests); a lost game is counted and, as the controller does, clears the deadline.
struct DeadlineBoard {
  BoardFixture b;
  DeadlineAreas areas = BuildDeadlineAreas(BoxLayout{});
  int losses = 0;

  DeadlineBoard() {
    b.controller()->SetEnabled(false);
    deadline().onLose = [this] {
      ++losses;
      deadline().Clear();
    };
  }
  Deadline& deadline() { return *areas.deadlineComponent; }
  WarningLine& warning() { return *areas.warningLine; }
  float LineY() { return deadline().DeadlineY(); }
  float Radius(FruitKind k) { return b.assets().fruitSettings.data[static_cast<size_t>(k)].Radius * Fruit::WEIGHT; }
  // Heights for a piece of kind One: wholly above the line, and just under it but still inside.
  float Above() { return LineY() + Radius(FruitKind::One) + 0.6f; }
  float JustUnder() { return LineY() + Radius(FruitKind::One) - 0.2f; }

  // A piece that floats where it is put.
  Fruit* Hold(engine::Vector2 p, FruitKind kind = FruitKind::One) {
    Fruit* f = b.Place(kind, p);
    f->Rigid()->SetGravityScale(0);
    return f;
  }
  void MoveTo(Fruit* f, engine::Vector2 p) {
    engine::Vector3 cur = f->transform()->localPosition();
    f->transform()->SetLocalPosition({p.x, p.y, cur.z});
    f->Rigid()->SetVelocity({0, 0});
    f->Rigid()->WakeUp();  // a moved body that was resting would not see its contacts change
  }
  void Release(Fruit* f) {
    f->Rigid()->SetGravityScale(1);
    f->Rigid()->WakeUp();
  }
  const Timer* TimerOf(Fruit* f) {
    auto it = deadline().Durations().find(f->gameObject()->GetInstanceID());
    return it == deadline().Durations().end() ? nullptr : &it->second;
  }
  float TickOf(Fruit* f) {
    const Timer* t = TimerOf(f);
    return t ? t->Tick : -1.0f;
  }
  bool EveryTimerFresh() {
    for (const auto& [id, t] : deadline().Durations())
      if (t.Tick != 0.0f) return false;
    return true;
  }
  // Steps until the game is lost; the number of steps taken, or -1 within `maxSteps`.
  int StepUntilLost(int maxSteps) {
    for (int i = 1; i <= maxSteps; ++i) {
      b.Step();
      if (losses > 0) return i;
    }
    return -1;
  }
};

}  // namespace

TEST(Deadline, TheAreasSitOnTheLineAndStartQuiet) {
  DeadlineBoard d;
  EXPECT_FLOAT_EQ(d.LineY(), BoxLayout{}.floorY + BoxLayout{}.wallHeight - DeadlineLayout{}.lineBelowTop);
  EXPECT_TRUE(d.areas.deadline->GetComponent<engine::BoxCollider2D>()->isTrigger());
  EXPECT_TRUE(d.areas.warning->GetComponent<engine::BoxCollider2D>()->isTrigger());
  EXPECT_EQ(d.warning().deadline->color.a, 0.0f);
  d.b.Step();
  EXPECT_TRUE(d.deadline().Durations().empty());
}

TEST(Deadline, PokingAboveForUnderASecondLeavesNoTrace) {
  // Back under the line inside the area, or fallen out of the area to the floor: either way the
  // next poke starts from zero, so pokes that add up to far more than three seconds do nothing.
  for (bool fallsOut : {false, true}) {
    SCOPED_TRACE(fallsOut ? "falls out of the area" : "stays in the area under the line");
    DeadlineBoard d;
    Fruit* f = d.Hold({0, d.Above()});
    for (int poke = 0; poke < 5; ++poke) {
      if (!d.TimerOf(f)) d.b.Step();  // the area notices a piece after a step
      ASSERT_EQ(d.TickOf(f), 0.0f) << "poke " << poke;
      d.b.StepSeconds(0.9f);
      EXPECT_NEAR(d.TickOf(f), 0.9f, 1e-4f);
      EXPECT_FALSE(f->DeadlineFlag());
      if (fallsOut) {
        d.Release(f);
        d.b.StepSeconds(1.5f);
        EXPECT_EQ(d.TimerOf(f), nullptr);
        f->Rigid()->SetGravityScale(0);
      } else {
        d.MoveTo(f, {0, d.JustUnder()});
        d.b.Step();
        EXPECT_EQ(d.TickOf(f), 0.0f);
      }
      EXPECT_FALSE(f->DeadlineFlag());
      d.MoveTo(f, {0, d.Above()});
    }
    EXPECT_EQ(d.losses, 0);
    EXPECT_NE(f->State(), FruitState::Deadline);
  }
}

TEST(Deadline, AfterASecondAbovePieceTurnsRedAndAlarmed) {
  DeadlineBoard d;
  Fruit* f = d.Hold({0, d.Above()});
  d.b.StepSeconds(0.96f);  // the timer shows 0.94 s
  EXPECT_FALSE(f->DeadlineFlag());
  EXPECT_EQ(f->State(), FruitState::Idle);
  d.b.StepSeconds(0.1f);
  EXPECT_TRUE(f->DeadlineFlag());
  EXPECT_EQ(f->State(), FruitState::Deadline);
  d.b.StepSeconds(0.5f);
  EXPECT_LT(f->spriteRenderer->color.g, 1.0f) << "the body pulses red";
  // Under the line the flag goes at once.
  d.MoveTo(f, {0, d.JustUnder()});
  d.b.Step();
  EXPECT_FALSE(f->DeadlineFlag());
  EXPECT_EQ(d.losses, 0);
}

TEST(Deadline, ThreeSecondsLoseTheGameOnceAndDropEveryTimer) {
  DeadlineBoard d;
  // Two pieces that went over together pass three seconds in the same step.
  Fruit* a = d.Hold({-2, d.Above()});
  Fruit* b = d.Hold({2, d.Above()});
  Fruit* under = d.Hold({0, d.JustUnder()});
  int steps = d.StepUntilLost(200);
  ASSERT_GT(steps, 0);
  float lostAfter = static_cast<float>(steps - 1) * engine::Time::fixedDeltaTime();  // timed from the second step
  EXPECT_GT(lostAfter, Deadline::DELAY_LOSE - 1e-4f);
  EXPECT_LE(lostAfter, Deadline::DELAY_LOSE + engine::Time::fixedDeltaTime() + 1e-4f);
  EXPECT_EQ(d.losses, 1);
  EXPECT_TRUE(d.EveryTimerFresh()) << "a timer outlived the lost game's step";
  EXPECT_FALSE(d.deadline().ClearFlag());
  EXPECT_TRUE(a->DeadlineFlag());
  EXPECT_TRUE(b->DeadlineFlag());
  EXPECT_FALSE(under->DeadlineFlag());
  // Whatever is timed afterwards starts from zero: another second loses nothing more.
  d.b.StepSeconds(1.0f);
  EXPECT_EQ(d.losses, 1);
}

TEST(Deadline, ClearDropsEveryTimerAtTheEndOfTheNextStep) {
  DeadlineBoard d;
  Fruit* a = d.Hold({-2, d.Above()});
  Fruit* b = d.Hold({2, d.Above()});
  d.b.StepSeconds(2.0f);
  ASSERT_GT(d.TickOf(a), 1.9f);
  ASSERT_GT(d.TickOf(b), 1.9f);
  d.deadline().Clear();
  EXPECT_TRUE(d.deadline().ClearFlag());
  d.b.Step();
  EXPECT_FALSE(d.deadline().ClearFlag());
  EXPECT_TRUE(d.EveryTimerFresh());
  d.b.StepSeconds(1.5f);  // the old timers would have lost the game a second ago
  EXPECT_EQ(d.losses, 0);
}

TEST(Deadline, TwoPiecesAreTimedApartAndTheFirstPastThreeSecondsEndsIt) {
  DeadlineBoard d;
  Fruit* first = d.Hold({-2, d.Above()});
  d.b.StepSeconds(1.0f);
  Fruit* second = d.Hold({2, d.Above()});
  d.b.StepSeconds(0.3f);
  EXPECT_TRUE(first->DeadlineFlag());
  EXPECT_FALSE(second->DeadlineFlag());
  EXPECT_NEAR(d.TickOf(first) - d.TickOf(second), 1.0f, 1e-4f);
  int steps = d.StepUntilLost(200);
  ASSERT_GT(steps, 0);
  EXPECT_EQ(d.losses, 1);
  // The game went at the first piece's three seconds, with the second at about two.
  float total = 1.3f + static_cast<float>(steps) * engine::Time::fixedDeltaTime();
  EXPECT_NEAR(total, Deadline::DELAY_LOSE + 0.03f, 0.015f);
  EXPECT_TRUE(second->DeadlineFlag());
}

TEST(Deadline, AMergeAboveTheLineLosesNothing) {
  DeadlineBoard d;
  float r = d.Radius(FruitKind::One);
  Fruit* left = d.Hold({-2, d.Above()});
  Fruit* right = d.Hold({2, d.Above()});
  std::vector<int> mergedIds{left->gameObject()->GetInstanceID(), right->gameObject()->GetInstanceID()};
  d.b.StepSeconds(2.5f);
  ASSERT_GT(d.TickOf(left), 2.4f);
  d.MoveTo(right, {-2 + 2 * r * 0.98f, d.Above()});
  d.b.Step(2);
  ASSERT_EQ(d.b.CountOf(FruitKind::One), 0) << "the two pieces merged";
  ASSERT_EQ(d.b.CountOf(FruitKind::Two), 1);
  d.b.StepSeconds(1.0f);  // the merged pieces' timers would have passed three seconds by now
  EXPECT_EQ(d.losses, 0);
  for (int id : mergedIds) EXPECT_EQ(d.deadline().Durations().count(id), 0u);

  // The pool hands one of them out again, above the line: it is timed from zero.
  Fruit* again = d.Hold({0, d.Above()});
  ASSERT_NE(std::find(mergedIds.begin(), mergedIds.end(), again->gameObject()->GetInstanceID()), mergedIds.end());
  d.b.StepSeconds(1.5f);
  EXPECT_NEAR(d.TickOf(again), 1.48f, 1e-3f);
  EXPECT_EQ(d.losses, 0);
}

TEST(WarningLine, BlinksOnlyAfterAPieceLingersASecond) {
  DeadlineBoard d;
  WarningLine& w = d.warning();
  const float dt = engine::Time::fixedDeltaTime();
  // Under the deadline area, inside the warning area only.
  Fruit* f = d.Hold({0, d.LineY() - 1.0f});
  d.b.Step();
  ASSERT_EQ(w.Fruits().size(), 1u);
  EXPECT_TRUE(d.deadline().Durations().empty());
  while (w.FruitTick() <= w.fruitDuration) {
    EXPECT_EQ(w.deadline->color.a, 0.0f) << "after " << w.FruitTick() << " s inside";
    d.b.Step();
  }
  EXPECT_TRUE(w.FadeInOutFlag());
  EXPECT_GT(w.deadline->color.a, 0.0f);

  // A blink between 0 and 0.5 that turns every second.
  std::vector<float> alpha;
  for (int i = 0; i < 5 * 50; ++i) {
    alpha.push_back(w.deadline->color.a);
    d.b.Step();
  }
  std::vector<size_t> turns;
  for (size_t i = 1; i + 1 < alpha.size(); ++i) {
    EXPECT_GE(alpha[i], 0.0f);
    EXPECT_LE(alpha[i], 0.5f);
    bool peak = alpha[i] > alpha[i - 1] && alpha[i] >= alpha[i + 1];
    bool trough = alpha[i] < alpha[i - 1] && alpha[i] <= alpha[i + 1];
    if (peak || trough) {
      turns.push_back(i);
      EXPECT_NEAR(alpha[i], peak ? 0.5f : 0.0f, 0.02f) << "step " << i;
    }
  }
  ASSERT_GE(turns.size(), 4u);
  for (size_t i = 1; i < turns.size(); ++i)
    EXPECT_NEAR(static_cast<float>(turns[i] - turns[i - 1]) * dt, w.duration, 2 * dt) << "turn " << i;

  // The piece leaves: the sprite goes clear at once and the second of grace starts again.
  d.MoveTo(f, {0, BoxLayout{}.floorY + 1.0f});
  d.b.Step(2);
  EXPECT_TRUE(w.Fruits().empty());
  EXPECT_FALSE(w.FadeInOutFlag());
  EXPECT_EQ(w.deadline->color.a, 0.0f);
  EXPECT_EQ(w.FruitTick(), 0.0f);
}

TEST(Deadline, WithoutAHookTheControllerEndsTheGame) {
  DeadlineBoard d;
  d.deadline().onLose = nullptr;
  d.b.controller()->deadlineComponent = &d.deadline();
  d.Hold({0, d.Above()});
  d.b.StepSeconds(Deadline::DELAY_LOSE + 0.1f);
  // The controller's lost game cleared the deadline: nothing kept its three seconds.
  EXPECT_TRUE(d.EveryTimerFresh());
  EXPECT_FALSE(engine::Log::Contains(engine::LogLevel::Warning, "no game controller"));
}
