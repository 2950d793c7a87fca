// Observable variables and event assets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/game_event.h"
#include "data/variable.h"

using namespace zumbly;

namespace {
// Checks which listeners a variable or an event calls, in what order and how often. Listeners
// write to a log or raise a counter, a set or an Invoke triggers them, and the test compares what
// was recorded, clearing the log between steps so that older calls don't count. Recorder also
// reads the watched variable inside its handlers, which shows that the new value is stored before
// listeners hear of it.
struct Recorder {
  std::vector<std::string> calls;
  VariableInt* watched = nullptr;
  void OnValue(int v) { calls.push_back("value " + std::to_string(v) + " sees " + std::to_string(watched->Value())); }
  void OnBoxed() { calls.push_back("boxed sees " + std::to_string(watched->Value())); }
};

struct Listener {
  std::string name;
  std::vector<std::string>* log;
  GameEvent<int>* event = nullptr;
  bool removeSelf = false;
  void Call(int) {
    log->push_back(name);
    // Runs in the middle of Invoke, so the event's list shrinks while it is being called. The name
    // is logged first, so this last call still shows.
    if (removeSelf) event->RemoveListener(engine::Callback<int>::Of<&Listener::Call>(this));
  }
};
}  // namespace

TEST(Variable, NotifiesOnlyRealChangesValueFirstThenBoxed) {
  VariableInt v(5);
  // Both handlers dereference watched, so it must be set before the first notification.
  Recorder r{{}, &v};
  v.OnValueChanged().AddListener(engine::Callback<int>::Of<&Recorder::OnValue>(&r));
  v.OnBoxedValueChanged().AddListener(engine::Callback<>::Of<&Recorder::OnBoxed>(&r));

  v.SetValue(5);
  EXPECT_TRUE(r.calls.empty());
  v.SetValue(7);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"value 7 sees 7", "boxed sees 7"}));

  r.calls.clear();
  // The value stays 7, yet both listeners run: a forced update skips the equality check that
  // silenced SetValue(5).
  v.ForcedUpdate();
  EXPECT_EQ(r.calls.size(), 2u);

  r.calls.clear();
  v.OnEnable();  // loading the asset again: back to the initial value, silently
  EXPECT_EQ(v.Value(), 5);
  EXPECT_TRUE(r.calls.empty());

  // A fresh callback made from the same target and method removes the one added.
  v.OnValueChanged().RemoveListener(engine::Callback<int>::Of<&Recorder::OnValue>(&r));
  // The value is 5 again after OnEnable, so 9 counts as a change.
  v.SetValue(9);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"boxed sees 9"}));
}

TEST(Variable, FloatEqualityTreatsSignedZeroAndNaNAsUnchanged) {
  VariableFloat f(0.0f);
  int changes = 0;
  f.OnBoxedValueChanged().AddLambda([&] { ++changes; });
  f.SetValue(-0.0f);
  EXPECT_EQ(changes, 0);
  f.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(changes, 1);
  // NaN never equals itself under ==, so a plain comparison would report a second change here.
  f.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(changes, 1);
}

TEST(Variable, BoxedSetNeedsTheExactType) {
  VariableInt v(3);
  v.SetBoxedValue(std::any(int32_t{4}));
  EXPECT_EQ(v.Value(), 4);
  // A plain assignment would turn 4.0f into 4, but the boxed path refuses it and leaves the value
  // as it was.
  EXPECT_THROW(v.SetBoxedValue(std::any(4.0f)), InvalidCastError);
  EXPECT_THROW(v.SetBoxedValue(std::any(std::string("4"))), InvalidCastError);
  EXPECT_EQ(v.Value(), 4);
  EXPECT_EQ(std::any_cast<int32_t>(v.BoxedValue()), 4);
}

TEST(GameEvent, CallsLastAddedFirstAndSurvivesSelfRemoval) {
  std::vector<std::string> log;
  GameEvent<int> ev;
  Listener a{"A", &log, &ev}, b{"B", &log, &ev, true}, c{"C", &log, &ev};
  for (Listener* l : {&a, &b, &c}) ev.AddListener(engine::Callback<int>::Of<&Listener::Call>(l));

  ev.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));  // B removed itself; A still ran once
  log.clear();
  ev.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
}

TEST(GameEvent, DuplicatesRunTwiceAndOneRemovalLeavesOne) {
  std::vector<std::string> log;
  GameEvent<int> ev;
  Listener a{"A", &log, &ev};
  ev.AddListener(engine::Callback<int>::Of<&Listener::Call>(&a));
  ev.AddListener(engine::Callback<int>::Of<&Listener::Call>(&a));
  ev.Invoke(0);
  EXPECT_EQ(log.size(), 2u);
  // Takes out one of the two equal entries, not both.
  ev.RemoveListener(engine::Callback<int>::Of<&Listener::Call>(&a));
  log.clear();
  ev.Invoke(0);
  EXPECT_EQ(log.size(), 1u);
}

TEST(GameEvent, ListenerAddedDuringInvokeWaitsForTheNextCall) {
  GameEventBase ev;
  int late = 0, early = 0;
  ev.AddListener(engine::Callback<>::Lambda([&] {
    ++early;
    // Without the guard, each Invoke would add one more late listener.
    if (early == 1) ev.AddListener(engine::Callback<>::Lambda([&] { ++late; }));
  }));
  ev.Invoke();
  EXPECT_EQ(late, 0);
  ev.Invoke();
  EXPECT_EQ(late, 1);
  // The typed list of a typed event is separate from the parameterless one.
  GameEvent<int> typed;
  int base = 0;
  typed.Base().AddListener(engine::Callback<>::Lambda([&] { ++base; }));
  typed.Invoke(3);
  EXPECT_EQ(base, 0);
}
