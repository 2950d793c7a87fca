// Sprite animation and the small effects, on a headless engine stepped one physics step a frame.
#include <gtest/gtest.h>

#include <map>

#include "content/board_content.h"
#include "engine/engine.h"
#include "engine/random.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/object_pool.h"
#include "presentation/effects.h"
#include "presentation/sprite_animation.h"
#include "presentation/timeline.h"

using namespace zumbly;

namespace {

// Owns the sprites and hands out pointers to them. A copy of a Frames would hold pointers into the
// first one's sprites, so tests make one and pass it by reference.
struct Frames {
  std::vector<engine::Sprite> sprites;
  std::vector<const engine::Sprite*> list;
  explicit Frames(int n) : sprites(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      sprites[static_cast<size_t>(i)].name = "frame" + std::to_string(i);
      sprites[static_cast<size_t>(i)].rect = {0, 0, 64, 64};
    }
    // The pointers are taken once the vector has its final size. Adding a sprite afterwards could
    // move the storage and leave them dangling.
    for (auto& s : sprites) list.push_back(&s);
  }
  // Compares addresses, not names, so a null sprite or one from elsewhere gives -1.
  int IndexOf(const engine::Sprite* s) const {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == s) return static_cast<int>(i);
    return -1;
  }
};

// The fields are filled in after AddComponent, so it all happens inside a build scope: the hooks
// wait until the scope closes on return and find the sprites, duration and curve in place. The
// pointers lead into `frames`, which has to stay alive while the animation is stepped.
UISpriteAnimation* AnimatedImage(const Frames& frames, bool loop, float duration, AlphaCurve curve = {}) {
  engine::Engine::BuildScope build;
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* g = engine::GameObject::Create("Anim", canvas->transform());
  g->AddComponent<engine::RectTransform>();
  g->AddComponent<engine::Image>();
  auto* a = g->AddComponent<UISpriteAnimation>();
  a->sprites = frames.list;
  a->loop = loop;
  a->duration = duration;
  a->alphaCurve = std::move(curve);
  return a;
}

// The sprite shown after each of `steps` frames (each exactly one fixed step), the enabling frame first.
std::vector<int> Shown(engine::Engine& e, const Frames& frames, UISpriteAnimation* a, int steps) {
  // Read before any step, so the result holds `steps` + 1 entries and entry i is what shows after
  // i steps.
  std::vector<int> out{frames.IndexOf(a->target->sprite)};
  for (int i = 0; i < steps; ++i) {
    e.FixedSteps(1);
    out.push_back(frames.IndexOf(a->target->sprite));
  }
  return out;
}

}  // namespace

TEST(SpriteAnimation, NonLoopingShowsEachSpriteAQuarterAndStopsOnTheLast) {
  engine::Engine e;
  Frames frames(4);
  UISpriteAnimation* a = AnimatedImage(frames, false, 1.0f, AlphaCurve::Linear(1, 0));
  std::vector<int> shown = Shown(e, frames, a, 80);

  std::map<int, int> framesShown;
  // This takes entries 0 to 50: the enabling frame and the 50 steps of 0.02 s that make up one
  // second.
  for (size_t i = 0; i + 1 < 52; ++i) ++framesShown[shown[i]];  // the second that the animation lasts
  const float step = engine::Time::fixedDeltaTime();
  // A quarter of a second is 12.5 steps, which no whole count can match: 12 frames give 0.24 and
  // 13 give 0.26. The tolerance is one and a half steps.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(framesShown[k] * step, 0.25f, 0.03f) << "sprite " << k;
  // Order: 0, 1, 2, 3, never back.
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]);
  // 80 steps are 1.6 s, well past the end. The last sprite stays up although the timer has gone
  // back to zero.
  EXPECT_EQ(shown.back(), 3);
  EXPECT_FALSE(a->running());
  EXPECT_EQ(a->tick(), 0.0f);
}

// After the first pass the wrap goes from sprite 3 straight to sprite 1. Sprite 3 stays up through
// the part of the loop that would be sprite 0's, so a loop gives four runs the first time and
// three from then on.
TEST(SpriteAnimation, LoopingKeepsTheLastSpriteUntilSpriteOnesTurnAndFollowsTheAlphaCurve) {
  engine::Engine e;
  Frames frames(4);
  UISpriteAnimation* a = AnimatedImage(frames, true, 0.4f, AlphaCurve::Linear(1, 0));
  std::vector<int> shown = Shown(e, frames, a, 100);
  // The distinct runs of sprites: 0 only once at the start.
  std::vector<int> runs;
  for (int s : shown)
    if (runs.empty() || runs.back() != s) runs.push_back(s);
  // Has to be fatal, since the next check reads ten runs from the start. 100 steps are 2 s, or
  // about five loops of 0.4 s, which is more than enough.
  ASSERT_GE(runs.size(), 10u);
  EXPECT_EQ((std::vector<int>(runs.begin(), runs.begin() + 10)), (std::vector<int>{0, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
  EXPECT_TRUE(a->running());
  // Alpha follows the curve over the loop's own time.
  EXPECT_NEAR(a->target->color.a, 1.0f - a->tick() / 0.4f, 1e-4f);
}

TEST(SpriteEffect, PlaysOnceAndGoesBackToThePoolThenRestartsWhenTakenAgain) {
  engine::Engine e;
  Frames frames(4);
  ObjectPool* pool = nullptr;
  {
    engine::Engine::BuildScope build;
    engine::GameObject* g = engine::GameObject::Create("ObjectPool");
    pool = g->AddComponent<ObjectPool>();
    EffectSprites fx;
    fx.cloud = frames.list;
    // The pool is indexed by kind, so the list is filled up to and including CloudEffect. The same
    // template serves for the kinds before it, which the test does not take.
    for (int k = 0; k <= static_cast<int>(ObjectPoolKind::CloudEffect); ++k) pool->objects.push_back({CloudTemplate(fx, 0.4f), nullptr});
  }
  engine::GameObject* cloud = pool->Allocate(ObjectPoolKind::CloudEffect);
  // These pointers are used again after the object has been through the pool. That works because
  // the pool hands back the same object and not a new one.
  auto* fxc = cloud->GetComponent<SpriteEffect>();
  auto* sr = cloud->GetComponent<engine::SpriteRenderer>();
  EXPECT_EQ(frames.IndexOf(sr->sprite), 0);
  int steps = 0;
  std::vector<int> seen;
  // The limit of 100 steps ends the loop if the effect never switches itself off. The length check
  // below then fails instead of the test hanging.
  while (cloud->activeSelf() && steps < 100) {
    e.FixedSteps(1);
    ++steps;
    // Only changes are recorded, and only while the object is active, so whatever the sprite is
    // after the effect has ended does not count.
    if (cloud->activeSelf() && (seen.empty() || seen.back() != frames.IndexOf(sr->sprite))) seen.push_back(frames.IndexOf(sr->sprite));
  }
  // 0.4 s is 20 steps of 0.02 s, give or take one and a half.
  EXPECT_NEAR(steps * engine::Time::fixedDeltaTime(), 0.4f, 0.03f);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  const auto* list = pool->FreeList(ObjectPoolKind::CloudEffect);
  ASSERT_NE(list, nullptr);
  // Exactly one entry: an object listed twice as free could be handed to two users at once.
  EXPECT_EQ(std::count(list->begin(), list->end(), cloud), 1);

  // Taken again, it starts from its first frame.
  EXPECT_EQ(pool->Allocate(ObjectPoolKind::CloudEffect), cloud);
  EXPECT_EQ(frames.IndexOf(sr->sprite), 0);
  EXPECT_EQ(fxc->currentFrame(), 0);
  EXPECT_EQ(fxc->tick(), 0.0f);
}

TEST(ParticleEffect, ShowsItsBurstForItsDurationThenHidesItsObject) {
  engine::Engine e;
  engine::Sprite dot;
  dot.rect = {0, 0, 32, 32};
  engine::GameObject* g = nullptr;
  ParticleSystem* ps = nullptr;
  {
    engine::Engine::BuildScope build;
    g = engine::GameObject::Create("Fireworks");
    engine::GameObject* child = engine::GameObject::Create("Burst", g->transform());
    ps = child->AddComponent<ParticleSystem>();
    ps->sprite = &dot;
    ps->count = 5;
    ps->lifetime = 0.3f;
    g->AddComponent<ParticleEffect>()->duration = 0.5f;
  }
  // The test never assigns `particle`. The effect has found the system on its child by the time
  // the scope closes.
  EXPECT_EQ(g->GetComponent<ParticleEffect>()->particle, ps);
  ASSERT_EQ(ps->particles().size(), 5u);
  e.Advance(0.1f);
  EXPECT_TRUE(ps->isPlaying());
  for (engine::SpriteRenderer* p : ps->particles()) {
    EXPECT_TRUE(p->enabled());
    // Local positions are measured from the burst's own origin, so this shows the sprites have
    // flown outwards.
    EXPECT_GT(engine::Vector3::Distance(p->transform()->localPosition(), {}), 0.05f);
    EXPECT_LT(p->color.a, 1.0f);
  }
  e.Advance(0.3f);
  EXPECT_FALSE(ps->isPlaying());  // the sprites are spent before the effect ends
  EXPECT_TRUE(g->activeSelf());
  e.Advance(0.15f);
  EXPECT_FALSE(g->activeSelf());

  // Shown again, it plays again.
  g->SetActive(true);
  // No frame has run since SetActive, so the restart comes from the activation itself.
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(g->GetComponent<ParticleEffect>()->tick(), 0.0f);
}

TEST(ObjectShaker, ShakeDuringAShakeRestartsBothTimersAndRunsASecondRoutine) {
  engine::Engine e;
  // A fixed seed makes the shake offsets the same on each run.
  engine::Random::InitState(7);
  ObjectShaker* shaker = nullptr;
  {
    engine::Engine::BuildScope build;
    engine::GameObject* g = engine::GameObject::Create("Main Camera");
    g->transform()->SetLocalPosition({1, 2, -10});
    shaker = g->AddComponent<ObjectShaker>();
    shaker->duration = 0.3f;
    shaker->period = 0.04f;
  }
  const engine::Vector3 origin{1, 2, -10};
  // Routine counts below are compared with this baseline, so routines already alive do not matter.
  const size_t before = e.routines().LiveCount();
  const float step = engine::Time::fixedUnscaledDeltaTime();

  shaker->Shake();
  EXPECT_TRUE(shaker->IsShakeOn());
  EXPECT_EQ(e.routines().LiveCount(), before + 1);
  bool moved = false;
  for (int i = 0; i < 8; ++i) {
    e.FixedSteps(1);
    engine::Vector3 p = shaker->transform()->localPosition();
    moved |= p.x != origin.x || p.y != origin.y;
    // The test leaves the shake's range at its default, which keeps the offset within 0.1 on x and
    // y. Depth is not shaken.
    EXPECT_LE(std::abs(p.x - origin.x), 0.1f + 1e-5f);
    EXPECT_LE(std::abs(p.y - origin.y), 0.1f + 1e-5f);
    EXPECT_EQ(p.z, origin.z);
  }
  EXPECT_TRUE(moved);
  // One step is counted inside Shake itself, before the routine's first wait, and eight more in
  // the loop: 9 * 0.02 = 0.18 s, still short of the 0.3 s duration.
  EXPECT_NEAR(shaker->tick(), 9 * step, 1e-5f);

  shaker->Shake();  // the new routine has run up to its first wait: one step on fresh timers
  EXPECT_NEAR(shaker->tick(), step, 1e-6f);
  EXPECT_EQ(e.routines().LiveCount(), before + 2);
  e.FixedSteps(1);
  // One step from the second Shake plus one from each of the two routines makes three.
  EXPECT_NEAR(shaker->tick(), 3 * step, 1e-5f);  // two routines count on the same timers

  // Stops as soon as both routines are gone; the 60 steps are only an upper limit.
  for (int i = 0; i < 60 && e.routines().LiveCount() > before; ++i) e.FixedSteps(1);
  EXPECT_EQ(e.routines().LiveCount(), before);
  EXPECT_FALSE(shaker->IsShakeOn());
  // Compared exactly, because the shaker puts the stored position back. Any leftover offset would
  // add up over repeated shakes.
  EXPECT_EQ(shaker->transform()->localPosition().x, origin.x);
  EXPECT_EQ(shaker->transform()->localPosition().y, origin.y);
}

TEST(FloatingUI, GoesOutAndBackOneLegPerOnWayTime) {
  engine::Engine e;
  FloatingUI* f = nullptr;
  engine::RectTransform* rt = nullptr;
  {
    engine::Engine::BuildScope build;
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* g = engine::GameObject::Create("Badge", canvas->transform());
    rt = g->AddComponent<engine::RectTransform>();
    // The position is set before the scope closes, since the float takes it as its first end: p1
    // is 50, and p2 is 50 plus the offset of 20, which is 70.
    rt->anchoredPosition = {100, 50};
    f = g->AddComponent<FloatingUI>();
    f->next = {0, 20, 0};
    f->onWayTime = 0.1f;  // five steps a leg
  }
  std::vector<float> ys;
  // 24 steps cover almost five legs, so both ends are reached more than once.
  for (int i = 0; i < 24; ++i) {
    e.FixedSteps(1);
    ys.push_back(rt->anchoredPosition.y);
  }
  EXPECT_EQ(f->p1().y, 50.0f);
  EXPECT_EQ(f->p2().y, 70.0f);
  EXPECT_EQ(rt->anchoredPosition.x, 100.0f);
  const float top = *std::max_element(ys.begin(), ys.end());
  const float bottom = *std::min_element(ys.begin(), ys.end());
  EXPECT_NEAR(top, 70.0f, 1e-3f);
  EXPECT_NEAR(bottom, 50.0f, 1e-3f);
  // Up then down: the first peak comes after the first leg and the bob then falls back.
  size_t peak = static_cast<size_t>(std::max_element(ys.begin(), ys.end()) - ys.begin());
  // ys[0] is taken after the first step, so a five-step leg peaks at index 4. The upper bound
  // leaves room for a few steps of lag.
  EXPECT_GE(peak, 4u);
  EXPECT_LE(peak, 7u);
  // With the peak at index 7 or earlier this reads index 10 at the latest, well inside the 24
  // readings.
  EXPECT_LT(ys[peak + 3], ys[peak]);
}

TEST(Starters, AnimationTimelineAndTrail) {
  engine::Engine e;
  Animator* animator = nullptr;
  Timeline* timeline = nullptr;
  TrailRenderer* trail = nullptr;
  int played = 0;
  {
    engine::Engine::BuildScope build;
    engine::GameObject* doge = engine::GameObject::Create("Doge");
    engine::GameObject* body = engine::GameObject::Create("Body", doge->transform());
    animator = body->AddComponent<Animator>();
    // The controller sits on the parent and the Animator on the child. Closing the scope is enough
    // to pass the number on, as no frame runs before it is read below.
    doge->AddComponent<AnimationController>()->anim = 3;

    engine::GameObject* seq = engine::GameObject::Create("Sequence");
    timeline = seq->AddComponent<Timeline>();
    timeline->entries = {{0.0f, "Count", [&played] { ++played; }}};
    seq->AddComponent<TimelineController>();

    engine::GameObject* coin = engine::GameObject::Create("Coin");
    trail = coin->AddComponent<TrailRenderer>();
    coin->AddComponent<TrailController>();
  }
  EXPECT_EQ(animator->GetInteger("Anim"), 3);
  timeline->GetComponent<TimelineController>()->Play();
  e.Advance(0.1f);
  EXPECT_EQ(played, 1);
  e.Advance(0.5f);
  // Compared with the clock itself and not with 0.6, so it holds however the advance is split into
  // frames.
  EXPECT_NEAR(trail->time, engine::Time::unscaledTime(), 1e-4);
}

TEST(BoardEffects, TheMergeCloudAndBurstsCarryTheirPictures) {
  BoardAssets assets;
  engine::Engine e;
  Frames frames(4);
  engine::Sprite spark;
  // The pictures must be in `assets` before BoardPoolElements builds its templates from them.
  assets.effectSprites.cloud = frames.list;
  assets.effectSprites.particle = &spark;
  assets.effectSprites.particle2 = &spark;
  std::vector<ObjectPoolElement> elements = BoardPoolElements(assets);
  // The elements are indexed by kind, so a change in their order would bring up the wrong effect
  // here.
  engine::GameObject* cloud = e.Instantiate(elements[static_cast<size_t>(ObjectPoolKind::CloudEffect)].GameObject);
  ASSERT_NE(cloud->GetComponent<SpriteEffect>(), nullptr);
  EXPECT_EQ(cloud->GetComponent<SpriteEffect>()->sprites, frames.list);
  for (ObjectPoolKind k : {ObjectPoolKind::Particle, ObjectPoolKind::Particle2}) {
    engine::GameObject* burst = e.Instantiate(elements[static_cast<size_t>(k)].GameObject);
    ASSERT_NE(burst->GetComponent<ParticleSystem>(), nullptr);
    // No frame has run, so the sprites must exist as soon as Instantiate returns.
    EXPECT_FALSE(burst->GetComponent<ParticleSystem>()->particles().empty());
  }
}
