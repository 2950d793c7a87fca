// Subscription handles: a listener leaves its event when its handle goes, whichever dies first.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/game_event.h"
#include "data/variable.h"
#include "engine/callback.h"

using namespace zumbly;

namespace {
struct Counter {
  int calls = 0;
  void Hit() { ++calls; }
  void HitInt(int) { ++calls; }
};

// The same checks run on each kind of event: engine events (forward order, tombstones while
// running) and event assets (last added first, erased at once).
template <typename E>
struct Kind;
template <>
struct Kind<engine::Event<int>> {
  static void Raise(engine::Event<int>& e) { e.Invoke(1); }
};
template <>
struct Kind<GameEvent<int>> {
  static void Raise(GameEvent<int>& e) { e.Invoke(1); }
};
template <>
struct Kind<GameEventBase> {
  static void Raise(GameEventBase& e) { e.Invoke(); }
};

template <typename E>
class SubscriptionOn : public ::testing::Test {};
using EventKinds = ::testing::Types<engine::Event<int>, GameEvent<int>, GameEventBase>;
TYPED_TEST_SUITE(SubscriptionOn, EventKinds);

template <typename E>
auto Sub(E& e, Counter* c) {
  if constexpr (std::is_same_v<E, GameEventBase>) return e.template Subscribe<&Counter::Hit>(c);
  else return e.template Subscribe<&Counter::HitInt>(c);
}
template <typename E>
auto Fresh(Counter* c) {
  if constexpr (std::is_same_v<E, GameEventBase>) return engine::Callback<>::Of<&Counter::Hit>(c);
  else return engine::Callback<int>::Of<&Counter::HitInt>(c);
}
}  // namespace

TYPED_TEST(SubscriptionOn, HandleEndsItsOwnEntryOnly) {
  TypeParam ev;
  Counter c;
  ev.AddListener(Fresh<TypeParam>(&c));  // a hand-added twin of the same (target, method)
  std::optional<engine::Subscription> sub(Sub(ev, &c));
  EXPECT_TRUE(sub->IsSubscribed());
  Kind<TypeParam>::Raise(ev);
  EXPECT_EQ(c.calls, 2);

  engine::Subscription moved = std::move(*sub);
  sub.reset();  // the moved-from handle owns nothing
  Kind<TypeParam>::Raise(ev);
  EXPECT_EQ(c.calls, 4);

  moved.Reset();
  EXPECT_FALSE(moved.IsSubscribed());
  Kind<TypeParam>::Raise(ev);
  EXPECT_EQ(c.calls, 5);  // the hand-added twin stays
  EXPECT_EQ(ev.ListenerCount(), 1u);
}

TYPED_TEST(SubscriptionOn, RemovalByTargetAndMethodStillWorks) {
  TypeParam ev;
  Counter c;
  engine::Subscription sub = Sub(ev, &c);
  ev.RemoveListener(Fresh<TypeParam>(&c));
  EXPECT_FALSE(sub.IsSubscribed());
  Kind<TypeParam>::Raise(ev);
  EXPECT_EQ(c.calls, 0);
  // A second subscription of the same pair must not be taken by the first handle's reset.
  engine::Subscription again = Sub(ev, &c);
  sub.Reset();
  Kind<TypeParam>::Raise(ev);
  EXPECT_EQ(c.calls, 1);
}

TYPED_TEST(SubscriptionOn, EventDyingFirstLeavesHandlesHarmless) {
  Counter c;
  engine::Subscription sub;
  {
    auto ev = std::make_unique<TypeParam>();
    sub = Sub(*ev, &c);
    EXPECT_TRUE(sub.IsSubscribed());
  }
  EXPECT_FALSE(sub.IsSubscribed());
  sub.Reset();  // would write into the freed event without the weak link
}

TYPED_TEST(SubscriptionOn, HandlesFollowAMovedEvent) {
  Counter c;
  auto first = std::make_unique<TypeParam>();
  engine::Subscription sub = Sub(*first, &c);
  auto second = std::make_unique<TypeParam>(std::move(*first));
  first.reset();
  EXPECT_TRUE(sub.IsSubscribed());
  Kind<TypeParam>::Raise(*second);
  EXPECT_EQ(c.calls, 1);
  sub.Reset();
  EXPECT_EQ(second->ListenerCount(), 0u);
}

TYPED_TEST(SubscriptionOn, ResettingDuringInvokeSkipsNoOne) {
  TypeParam ev;
  std::vector<int> order;
  engine::Subscription a, b, c;
  // Each listener ends its own handle while the event runs; all three still run exactly once.
  auto make = [&](int n, engine::Subscription* self) {
    if constexpr (std::is_same_v<TypeParam, GameEventBase>)
      return ev.SubscribeLambda([&order, n, self] { order.push_back(n); self->Reset(); });
    else
      return ev.SubscribeLambda([&order, n, self](int) { order.push_back(n); self->Reset(); });
  };
  a = make(1, &a);
  b = make(2, &b);
  c = make(3, &c);
  Kind<TypeParam>::Raise(ev);
  ASSERT_EQ(order.size(), 3u);
  Kind<TypeParam>::Raise(ev);
  EXPECT_EQ(order.size(), 3u);
  EXPECT_EQ(ev.ListenerCount(), 0u);
}

TEST(Subscription, VariablesAndGroups) {
  VariableInt v(0);
  Counter c;
  engine::Subscriptions subs;
  subs += v.OnValueChanged().Subscribe<&Counter::HitInt>(&c);
  subs += v.OnBoxedValueChanged().Subscribe<&Counter::Hit>(&c);
  v.SetValue(1);
  EXPECT_EQ(c.calls, 2);
  subs.Clear();
  v.SetValue(2);
  EXPECT_EQ(c.calls, 2);
  EXPECT_EQ(v.OnValueChanged().ListenerCount(), 0u);
  EXPECT_EQ(v.OnBoxedValueChanged().ListenerCount(), 0u);

  // Assigning a new handle over a live one ends the old subscription first.
  engine::Subscription s = v.OnValueChanged().Subscribe<&Counter::HitInt>(&c);
  s = v.OnValueChanged().Subscribe<&Counter::HitInt>(&c);
  EXPECT_EQ(v.OnValueChanged().ListenerCount(), 1u);
}
