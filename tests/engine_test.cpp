// The engine core the game stands on: the order of the lifecycle hooks, deferred destruction,
// scene loads, routines and their waits, and what the physics delivers after a step.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"

using engine::Collider2D;
using engine::Collision2D;
using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::Routine;
using engine::Vector2;
using engine::Vector3;
using Lines = std::vector<std::string>;

namespace {

// What the hooks said, in the order they said it.
Lines g_journal;
// The journal is shared by all the components of a test, so the order of its lines is the order of
// the calls across objects.
void Note(std::string line) { g_journal.push_back(std::move(line)); }
// Reading empties the journal, so a check sees only what was noted since the last Take. The clear
// is needed because a moved-from vector is not guaranteed to be empty.
Lines Take() {
  Lines out = std::move(g_journal);
  g_journal.clear();
  return out;
}
int CountOf(const Lines& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Notes the lifecycle hooks only; the engine does not call per-frame hooks it does not override.
class Hooks : public Component {
 public:
  explicit Hooks(std::string tag) : tag_(std::move(tag)) {}
  const std::string& tag() const { return tag_; }
  // Runs after the Awake line is noted, so a test can look at the object as Awake finds it.
  std::function<void()> onAwake;
  void Awake() override {
    Note(tag_ + ".Awake");
    if (onAwake) onAwake();
  }
  void OnEnable() override { Note(tag_ + ".OnEnable"); }
  void Start() override { Note(tag_ + ".Start"); }
  void OnDisable() override { Note(tag_ + ".OnDisable"); }
  void OnDestroy() override { Note(tag_ + ".OnDestroy"); }

 private:
  std::string tag_;
};

// Also notes the per-frame hooks; `onUpdate` lets a test act from inside the frame.
class Ticker : public Hooks {
 public:
  using Hooks::Hooks;
  std::function<void()> onUpdate;
  int fixedUpdates = 0;
  void Update() override {
    Note(tag() + ".Update");
    // Called after the Update line is noted, so whatever the callback sets off appears behind it
    // in the journal.
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Note(tag() + ".LateUpdate"); }
  void FixedUpdate() override {
    ++fixedUpdates;
    Note(tag() + ".FixedUpdate");
  }
};

// Outside a build scope, an object made active wakes its components during AddComponent.
GameObject* Make(const std::string& name, engine::Transform* parent = nullptr, bool active = true) {
  return GameObject::Create(name, parent, active);
}

class EngineTest : public ::testing::Test {
 protected:
  // The engine member is destroyed after the destructor's body, so hooks called while it goes down
  // would note lines after that clear. This clear, run once the next engine exists, drops them.
  EngineTest() { g_journal.clear(); }
  ~EngineTest() override { g_journal.clear(); }
  // Exact binary fractions, so waits for seconds end on a known frame.
  void Frames(int n, float dt = 0.125f) {
    // A frame of 0.125 s holds about six fixed steps of 0.02 s, so tests that compare whole
    // journals use shorter frames.
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }
  // For tests about frame hooks: a fixed step so long that none falls into them.
  static void NoFixedSteps() { engine::Time::SetFixedDeltaTime(1.0f); }
  Engine engine;
};

// ------------------------------------------------------------------ building and activation

TEST_F(EngineTest, BuildingAnActiveObjectWakesAndEnablesEachComponentAtOnce) {
  GameObject* g = Make("g");
  g->AddComponent<Hooks>("a");
  EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));
  g->AddComponent<Hooks>("b");
  EXPECT_EQ(Take(), (Lines{"b.Awake", "b.OnEnable"}));
  // Start does not come with Awake and OnEnable; it waits for the next frame.
  engine.Frame(0.02f);
  EXPECT_EQ(Take(), (Lines{"a.Start", "b.Start"}));
}

TEST_F(EngineTest, InsideABuildScopeHooksWaitSoAwakeSeesItsSiblings) {
  bool sawSibling = false, sawChild = false;
  GameObject* parent = nullptr;
  {
    Engine::BuildScope scope;
    parent = Make("parent");
    auto* a = parent->AddComponent<Hooks>("a");
    a->onAwake = [&, a] {  // runs when the scope closes, after `a` itself has gone
      sawSibling = a->GetComponent<Ticker>() != nullptr;
      // The count of two includes the inactive child, made after this callback was set. Awake
      // therefore sees the finished tree, not the tree as it was when `a` was added.
      sawChild = parent->transform()->childCount() == 2;
    };
    parent->AddComponent<Ticker>("b");
    Make("child", parent->transform())->AddComponent<Hooks>("c");
    Make("hidden", parent->transform(), false)->AddComponent<Hooks>("h");
    EXPECT_TRUE(Take().empty());
  }
  // The order is the parent's components as they were added, then its children. "h" is missing
  // because its object was built inactive.
  EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "c.Awake", "c.OnEnable"}));
  EXPECT_TRUE(sawSibling);
  EXPECT_TRUE(sawChild);

  // A template made through Instantiate behaves the same, and is awake when it returns.
  bool templateSawSibling = false;
  GameObject* made = engine.Instantiate([&](engine::Transform* under) {
    // The object has to be made under the transform passed in; that is how it ends up below the
    // parent given to Instantiate.
    GameObject* g = Make("made", under);
    auto* x = g->AddComponent<Hooks>("x");
    x->onAwake = [&, x] { templateSawSibling = x->GetComponent<Ticker>() != nullptr; };
    g->AddComponent<Ticker>("y");
    return g;
  }, parent->transform());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->transform()->parent(), parent->transform());
  // The hooks have run by the time Instantiate returns, without a frame in between.
  EXPECT_EQ(Take(), (Lines{"x.Awake", "x.OnEnable", "y.Awake", "y.OnEnable"}));
  EXPECT_TRUE(templateSawSibling);
}

TEST_F(EngineTest, AnObjectBuiltInactiveWakesOnlyWhenFirstActivated) {
  GameObject* g = Make("g", nullptr, false);
  g->AddComponent<Hooks>("a");
  GameObject* child = Make("child", g->transform());
  child->AddComponent<Hooks>("c");
  Frames(2);
  EXPECT_TRUE(Take().empty());

  // The child was active in itself and only held back by its parent, so one call wakes both,
  // parent first.
  g->SetActive(true);
  EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable", "c.Awake", "c.OnEnable"}));
  g->SetActive(false);
  EXPECT_EQ(Take(), (Lines{"a.OnDisable", "c.OnDisable"}));
  g->SetActive(true);
  EXPECT_EQ(Take(), (Lines{"a.OnEnable", "c.OnEnable"})) << "creation runs once";
  g->SetActive(true);
  EXPECT_TRUE(Take().empty()) << "activating an active object calls nothing";
}

TEST_F(EngineTest, StartRunsOnceBeforeTheFirstUpdate) {
  auto* t = Make("g")->AddComponent<Ticker>("t");
  Take();
  engine.Frame(0.02f);
  // A frame of 0.02 s holds exactly one fixed step, and that step comes between Start and Update.
  EXPECT_EQ(Take(), (Lines{"t.Start", "t.FixedUpdate", "t.Update", "t.LateUpdate"}));
  // Neither switching the object nor switching the component off and on makes Start run again.
  t->gameObject()->SetActive(false);
  t->gameObject()->SetActive(true);
  t->SetEnabled(false);
  t->SetEnabled(true);
  engine.Frame(0.02f);
  Lines after = Take();
  EXPECT_EQ(CountOf(after, "t.Start"), 0);
  EXPECT_EQ(CountOf(after, "t.Update"), 1);

  // A component made during an update starts before its own first update, in the next frame.
  Ticker* late = nullptr;
  t->onUpdate = [&] {
    // The check on `late` keeps later updates from making more objects.
    if (!late) late = Make("late")->AddComponent<Ticker>("n");
  };
  engine.Frame(0.01f);  // no fixed step in this frame
  // The new component wakes at once but gets neither Update nor LateUpdate in the frame it was
  // made in.
  EXPECT_EQ(Take(), (Lines{"t.Update", "n.Awake", "n.OnEnable", "t.LateUpdate"}));
  engine.Frame(0.01f);
  // The two frames of 0.01 s together make up one fixed step, so FixedUpdate is back. Start still
  // comes ahead of it for the new component.
  EXPECT_EQ(Take(), (Lines{"n.Start", "t.FixedUpdate", "n.FixedUpdate", "t.Update", "n.Update", "t.LateUpdate",
                           "n.LateUpdate"}));
}

// Counts before it waits, so starting it gives 1 and n frames later it stands at n + 1. It never
// ends by itself; it has to be stopped.
Routine CountFrames(int* n) {
  for (;;) {
    ++*n;
    co_await engine::NextFrame{};
  }
}

TEST_F(EngineTest, DeactivatingAParentDisablesTheTreeAndStopsItsRoutines) {
  GameObject* parent = Make("parent");
  parent->AddComponent<Hooks>("p");
  GameObject* child = Make("child", parent->transform());
  auto* c = child->AddComponent<Hooks>("c");
  GameObject* off = Make("off", parent->transform());
  off->AddComponent<Hooks>("o");
  // Switched off after its hooks have run, so "o" is awake but disabled, unlike an object built
  // inactive.
  off->SetActive(false);
  int frames = 0;
  c->StartCoroutine(CountFrames(&frames));
  Frames(3);
  // One on starting and one for each of the three frames.
  EXPECT_EQ(frames, 4);
  Take();

  parent->SetActive(false);
  EXPECT_EQ(Take(), (Lines{"p.OnDisable", "c.OnDisable"})) << "the inactive child was already disabled";
  // The child keeps its own flag and is inactive only through its parent, which is why it comes
  // back with the parent below.
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(engine.routines().LiveCount(), 0u);
  Frames(3);
  EXPECT_EQ(frames, 4);

  parent->SetActive(true);
  // "o" stays silent: its object's own flag is still off.
  EXPECT_EQ(Take(), (Lines{"p.OnEnable", "c.OnEnable"}));
  Frames(2);
  EXPECT_EQ(frames, 4) << "a stopped routine stays stopped";
  parent->SetActive(true);
  child->SetActive(true);
  EXPECT_TRUE(Take().empty());
}

TEST_F(EngineTest, AComponentsOwnFlagTogglesItsHooksButKeepsItsRoutines) {
  // With a fixed step of 1 s the short frames below never reach one, so the journals hold no
  // FixedUpdate lines.
  NoFixedSteps();
  auto* t = Make("g")->AddComponent<Ticker>("t");
  int frames = 0;
  t->StartCoroutine(CountFrames(&frames));
  engine.Frame(0.01f);
  Take();

  // Unlike deactivating the object, this leaves the routine running. The count goes 1 on starting,
  // 2 after the first frame and 4 after two more.
  t->SetEnabled(false);
  EXPECT_EQ(Take(), (Lines{"t.OnDisable"}));
  EXPECT_FALSE(t->isActiveAndEnabled());
  Frames(2, 0.01f);
  EXPECT_EQ(frames, 4) << "the routine goes on";
  EXPECT_TRUE(Take().empty()) << "no per-frame hooks while disabled";
  t->SetEnabled(false);
  EXPECT_TRUE(Take().empty());

  t->SetEnabled(true);
  EXPECT_EQ(Take(), (Lines{"t.OnEnable"}));
  engine.Frame(0.01f);
  EXPECT_EQ(Take(), (Lines{"t.Update", "t.LateUpdate"}));
  EXPECT_EQ(frames, 5);
}

TEST_F(EngineTest, DestroyWaitsForTheEndOfTheFrame) {
  GameObject* g = Make("g");
  auto* t = g->AddComponent<Ticker>("t");
  Make("child", g->transform())->AddComponent<Hooks>("c");
  GameObject* never = Make("never", nullptr, false);
  never->AddComponent<Hooks>("n");
  engine.Frame(0.02f);
  Take();
  const size_t objects = engine.objectCount();

  // Destroys the object from inside its own Update, when freeing it at once would pull the running
  // component away.
  t->onUpdate = [&] {
    GameObject::Destroy(g);
    GameObject::Destroy(g);  // a second call changes nothing
    GameObject::Destroy(never);
    // The object counts as destroyed and can no longer be found straight away, although its memory
    // and hooks last until the frame ends.
    EXPECT_TRUE(g->destroyed());
    EXPECT_EQ(engine.activeScene()->Find("g"), nullptr);
    Note("destroy asked");
  };
  engine.Frame(0.02f);
  // LateUpdate still runs in this frame. The whole tree is disabled before the first OnDestroy, so
  // no component is destroyed while another in the tree is still enabled.
  EXPECT_EQ(Take(), (Lines{"t.FixedUpdate", "t.Update", "destroy asked", "t.LateUpdate", "t.OnDisable", "c.OnDisable", "t.OnDestroy",
                           "c.OnDestroy"}))
      << "the object never woken gets no destruction hook";
  // The three are g, its child and the object that never woke.
  EXPECT_EQ(engine.objectCount(), objects - 3);
  engine.Frame(0.02f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(EngineTest, LoadingASceneKeepsOnlyWhatSurvivesLoadsThenTellsListeners) {
  engine.RegisterScene("first", [] {
    GameObject* keeper = Make("keeper");
    keeper->AddComponent<Hooks>("keeper");
    // Moves the object into the persistent scene, where it is looked up after the second load.
    GameObject::DontDestroyOnLoad(keeper);
    GameObject* a = Make("a");
    a->AddComponent<Ticker>("a");
    Make("child", a->transform())->AddComponent<Hooks>("child");
  });
  engine.RegisterScene("second", [] { Make("b")->AddComponent<Hooks>("b"); });
  engine.sceneLoaded().AddLambda([this](engine::Scene* s) {
    Note("loaded " + s->name());
    EXPECT_EQ(s, engine.activeScene());
  });

  // Loads at once. The listener is told last, after the new scene's objects are awake, so it can
  // work with them.
  engine.LoadSceneNow("first");
  EXPECT_EQ(Take(), (Lines{"keeper.Awake", "keeper.OnEnable", "a.Awake", "a.OnEnable", "child.Awake", "child.OnEnable",
                           "loaded first"}));
  engine.Frame(0.02f);
  Take();

  engine.LoadScene("second");
  EXPECT_EQ(engine.activeScene()->name(), "first") << "a load waits for the end of the frame";
  engine.Frame(0.02f);
  // The frame runs to its end, then the old scene is disabled and destroyed before the new one is
  // built. The keeper has no lines at all: it is neither disabled nor woken again.
  EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "child.OnDisable", "a.OnDestroy", "child.OnDestroy",
                           "b.Awake", "b.OnEnable", "loaded second"}));
  EXPECT_EQ(engine.activeScene()->name(), "second");
  EXPECT_EQ(engine.activeScene()->Find("a"), nullptr);
  GameObject* keeper = engine.persistentScene()->Find("keeper");
  ASSERT_NE(keeper, nullptr);
  EXPECT_TRUE(keeper->activeInHierarchy());
  EXPECT_TRUE(keeper->GetComponent<Hooks>()->isActiveAndEnabled());

  engine.LoadSceneNow("nowhere");  // unknown: logged, nothing changes
  EXPECT_EQ(engine.activeScene()->name(), "second");
  // The listener would have noted a "loaded" line, so an unknown name does not reach it either.
  EXPECT_TRUE(Take().empty());
}

TEST_F(EngineTest, PerFrameHooksRunInCreationOrder) {
  std::vector<Ticker*> t;
  for (int i = 0; i < 4; ++i) t.push_back(Make("g" + std::to_string(i))->AddComponent<Ticker>("t" + std::to_string(i)));
  engine.Frame(0.02f);
  Take();
  engine.Frame(0.02f);
  // Each hook goes through all the objects before the next hook begins; one object does not get
  // all its hooks in a row.
  EXPECT_EQ(Take(), (Lines{"t0.FixedUpdate", "t1.FixedUpdate", "t2.FixedUpdate", "t3.FixedUpdate", "t0.Update", "t1.Update", "t2.Update", "t3.Update", "t0.LateUpdate", "t1.LateUpdate",
                           "t2.LateUpdate", "t3.LateUpdate"}));

  // Reactivating keeps an object's place; destroyed ones leave, new ones come last.
  t[1]->gameObject()->SetActive(false);
  t[1]->gameObject()->SetActive(true);
  t[0]->SetEnabled(false);
  t[0]->SetEnabled(true);
  GameObject::Destroy(t[2]->gameObject());
  // This frame carries out the destruction before t4 is made. t[2] dangles from here on and is not
  // used again.
  engine.Frame(0.02f);
  Make("g4")->AddComponent<Ticker>("t4");
  engine.Frame(0.02f);
  Take();
  // Two frames, to show the order holds and was not just right once.
  for (int frame = 0; frame < 2; ++frame) {
    engine.Frame(0.02f);
    EXPECT_EQ(Take(), (Lines{"t0.FixedUpdate", "t1.FixedUpdate", "t3.FixedUpdate", "t4.FixedUpdate", "t0.Update", "t1.Update", "t3.Update", "t4.Update", "t0.LateUpdate", "t1.LateUpdate",
                             "t3.LateUpdate", "t4.LateUpdate"}));
  }
}

TEST_F(EngineTest, AnUpdateThatTogglesOthersKeepsThePassInOrder) {
  NoFixedSteps();
  std::vector<Ticker*> t;
  for (int i = 0; i < 4; ++i) t.push_back(Make("g" + std::to_string(i))->AddComponent<Ticker>("t" + std::to_string(i)));
  engine.Frame(0.01f);
  // t0 is off when the pass starts, so t1 can switch on a component whose turn has already gone
  // by.
  t[0]->SetEnabled(false);
  Take();
  // t1 turns t0 (already passed) back on, t2 off, and itself off; t3 still runs once.
  t[1]->onUpdate = [&] {
    t[0]->SetEnabled(true);
    t[2]->SetEnabled(false);
    t[1]->SetEnabled(false);
  };
  engine.Frame(0.01f);
  // t0 misses this Update but gets the LateUpdate, a separate pass that starts later. t2 is
  // skipped at once, before its turn comes.
  EXPECT_EQ(Take(), (Lines{"t1.Update", "t0.OnEnable", "t2.OnDisable", "t1.OnDisable", "t3.Update", "t0.LateUpdate",
                           "t3.LateUpdate"}));
  // t3 turns t2 (already passed) back on: it misses this update, not the late update after it.
  t[3]->onUpdate = [&] { t[2]->SetEnabled(true); };
  t[1]->onUpdate = nullptr;
  engine.Frame(0.01f);
  // t2 is back in its old place between t0 and t3, not at the end, although it was switched on
  // last.
  EXPECT_EQ(Take(), (Lines{"t0.Update", "t3.Update", "t2.OnEnable", "t0.LateUpdate", "t2.LateUpdate", "t3.LateUpdate"}));
}

// ------------------------------------------------------------------ routines

template <typename Wait>
Routine NoteAround(std::string tag, Wait wait) {
  // The tag and the wait are passed by value, so they are stored with the coroutine and outlive
  // the call that started it.
  Note(tag + ".begin");
  co_await wait;
  // The frame number in the note lets a test check when the wait ended as well as that it ended.
  Note(tag + ".resumed@" + std::to_string(engine::Time::frameCount()));
}

TEST_F(EngineTest, ARoutineRunsAtOnceToItsFirstWaitAndResumesAfterTheNextUpdate) {
  NoFixedSteps();
  auto* t = Make("g")->AddComponent<Ticker>("t");
  Take();
  t->StartCoroutine(NoteAround("r", engine::NextFrame{}));
  EXPECT_EQ(Take(), (Lines{"r.begin"}));
  engine.Frame(0.01f);
  // A routine waiting for the next frame resumes between Update and LateUpdate.
  EXPECT_EQ(Take(), (Lines{"t.Start", "t.Update", "r.resumed@1", "t.LateUpdate"}));

  // Started inside an update, it waits for the frame after.
  t->onUpdate = [t] {
    t->StartCoroutine(NoteAround("u", engine::NextFrame{}));
    t->onUpdate = nullptr;
  };
  engine.Frame(0.01f);
  // The routine began in frame 2's Update, before that frame's resume point, and still is not
  // resumed until frame 3. A wait for the next frame never ends in the same frame.
  EXPECT_EQ(Take(), (Lines{"t.Update", "u.begin", "t.LateUpdate"}));
  engine.Frame(0.01f);
  EXPECT_EQ(Take(), (Lines{"t.Update", "u.resumed@3", "t.LateUpdate"}));
  EXPECT_EQ(engine.routines().LiveCount(), 0u) << "a finished routine frees its entry";
}

TEST(EngineRoutines, SecondsFollowScaledTimeAndRealSecondsDoNot) {
  struct Case {
    float timeScale;
    const char* seconds;      // the note of Seconds{0.5}, or "" when it never resumes in 10 frames
    const char* realSeconds;  // the note of RealSeconds{0.5}
    int fixedUpdates;         // in 10 frames of 0.125 s
  };
  // With frames of 0.125 s, half a second is 4 frames at full speed and 8 at half speed. The ten
  // frames last 1.25 s, which holds 62 fixed steps of 0.02 s, or 31 when time runs at half speed.
  for (const Case& c : {Case{1.0f, "s.resumed@4", "r.resumed@4", 62}, Case{0.5f, "s.resumed@8", "r.resumed@4", 31},
                        Case{0.0f, "", "r.resumed@4", 0}}) {
    Engine e;
    // This test has no fixture to clear the journal, and each case needs its own engine and an
    // empty journal.
    g_journal.clear();
    engine::Time::SetTimeScale(c.timeScale);
    auto* t = Make("g")->AddComponent<Ticker>("t");
    GameObject* ball = Make("ball");
    ball->AddComponent<engine::Rigidbody2D>();
    ball->AddComponent<engine::CircleCollider2D>();
    t->StartCoroutine(NoteAround("s", engine::Seconds{0.5f}));
    t->StartCoroutine(NoteAround("r", engine::RealSeconds{0.5f}));
    for (int i = 0; i < 10; ++i) e.Frame(0.125f);
    Lines notes;
    for (const std::string& l : Take())
      if (l.find(".resumed@") != std::string::npos) notes.push_back(l);
    Lines expected;
    for (const char* n : {c.realSeconds, c.seconds})
      if (*n) expected.push_back(n);
    // Sorted because the two waits may end in the same frame or in different ones, and only the
    // frame numbers matter here.
    std::sort(notes.begin(), notes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(notes, expected) << "time scale " << c.timeScale;
    EXPECT_EQ(t->fixedUpdates, c.fixedUpdates) << "time scale " << c.timeScale;
    // Nothing is under the ball, so it falls freely. Even at half speed it drops nearly 2 units in
    // 0.62 s, enough for the limit of -1.
    if (c.timeScale == 0) EXPECT_EQ(ball->transform()->position(), Vector3(0, 0, 0)) << "physics stands still";
    else EXPECT_LT(ball->transform()->position().y, -1.0f);
  }
}

TEST_F(EngineTest, AFixedStepWaitResumesAfterThePhysicsStep) {
  auto* t = Make("g")->AddComponent<Ticker>("t");
  GameObject* ball = Make("ball");
  ball->transform()->SetLocalPosition({0, 5, 0});
  ball->AddComponent<engine::Rigidbody2D>();
  ball->AddComponent<engine::CircleCollider2D>();
  // Gets Start out of the way and leaves 0.01 s towards the next fixed step.
  engine.Frame(0.01f);
  Take();

  float seenY = 0;
  // The values are parameters and not captures. A coroutine keeps copies of its parameters, but
  // captures live in the lambda object, which may be gone when the routine resumes.
  auto waitStep = [](float* y, GameObject* b) -> Routine {
    co_await engine::FixedStep{};
    *y = b->transform()->position().y;
    Note("step.resumed");
  };
  t->StartCoroutine(waitStep(&seenY, ball));
  // 0.01 + 0.005 = 0.015 s, short of 0.02. The next frame brings it to 0.025, which is one step.
  engine.Frame(0.005f);  // the accumulator does not reach a step yet
  EXPECT_EQ(Take(), (Lines{"t.Update", "t.LateUpdate"}));
  engine.Frame(0.01f);
  EXPECT_EQ(Take(), (Lines{"t.FixedUpdate", "step.resumed", "t.Update", "t.LateUpdate"}));
  EXPECT_LT(seenY, 5.0f) << "the routine sees the pose after the step";
}

// Sits inside a coroutine and counts when its frame is destroyed, whether the routine ran to its
// end or was stopped at a wait.
struct FreedGuard {
  int* freed;
  ~FreedGuard() { ++*freed; }
};

Routine DeactivateOwnObject(Component* owner, bool first, int* freed, bool* ranOn) {
  FreedGuard guard{freed};
  if (!first) co_await engine::NextFrame{};
  // The routine stops itself while it is still running, so its frame cannot be freed here. It has
  // to reach the wait below first, and must not go on from there.
  owner->gameObject()->SetActive(false);
  co_await engine::NextFrame{};
  *ranOn = true;
}

Routine Wait(int* freed, bool* ranOn) {
  FreedGuard guard{freed};
  // Two waits, so this routine is still pending when its sibling deactivates the object in the
  // first frame. With only one it could already have run on.
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  *ranOn = true;
}

TEST_F(EngineTest, ARoutineThatDeactivatesItsOwnObjectIsStoppedSafely) {
  // The first round deactivates the object inside StartCoroutine, the second while the engine is
  // resuming routines.
  for (bool beforeFirstWait : {true, false}) {
    GameObject* g = Make("g");
    auto* a = g->AddComponent<Hooks>("a");
    auto* b = g->AddComponent<Hooks>("b");
    int freed = 0;
    bool ranOn = false, siblingRanOn = false;
    b->StartCoroutine(Wait(&freed, &siblingRanOn));
    a->StartCoroutine(DeactivateOwnObject(a, beforeFirstWait, &freed, &ranOn));
    Frames(3);
    EXPECT_FALSE(g->activeSelf());
    EXPECT_FALSE(ranOn) << beforeFirstWait;
    EXPECT_FALSE(siblingRanOn) << beforeFirstWait;
    // A stopped routine must still destroy its locals, or whatever they hold would leak.
    EXPECT_EQ(freed, 2) << "both frames are freed";
    EXPECT_EQ(engine.routines().LiveCount(), 0u);
    GameObject::Destroy(g);
    engine.Frame(0.01f);
  }
}

// ------------------------------------------------------------------ physics

// Notes contacts and triggers, with what they carried, and checks the world was unlocked.
class ContactLog : public Component {
 public:
  int enters = 0, stays = 0, exits = 0, triggerEnters = 0, triggerStays = 0, triggerExits = 0;
  bool duringStep = false;
  Collision2D lastEnter;
  Collider2D* lastTrigger = nullptr;
  void OnCollisionEnter2D(const Collision2D& c) override {
    ++enters;
    // Stored as a copy, because the tests read the contact after the step is over.
    lastEnter = c;
    Check();
  }
  void OnCollisionStay2D(const Collision2D&) override {
    ++stays;
    Check();
  }
  void OnCollisionExit2D(const Collision2D&) override {
    ++exits;
    Check();
  }
  void OnTriggerEnter2D(Collider2D* c) override {
    ++triggerEnters;
    lastTrigger = c;
    Check();
  }
  void OnTriggerStay2D(Collider2D*) override { ++triggerStays; }
  void OnTriggerExit2D(Collider2D*) override { ++triggerExits; }

 private:
  // Box2D locks its world during a step and does not allow bodies or fixtures to be made or
  // destroyed then. The flag stays set once a callback has met a locked world.
  void Check() { duringStep = duringStep || Engine::Current()->physics().world()->IsLocked(); }
};

// Layer and position are set before the components are added, because they wake as soon as they
// are added.
GameObject* MakeBall(Vector2 at, float radius = 0.5f, int layer = 0) {
  GameObject* g = Make("ball");
  g->SetLayer(layer);
  g->transform()->SetLocalPosition({at.x, at.y, 0});
  g->AddComponent<engine::Rigidbody2D>();
  g->AddComponent<engine::CircleCollider2D>()->SetRadius(radius);
  return g;
}

// Has no rigidbody, so it does not fall. The position is the centre: a block of height 1 at y =
// -0.5 has its top at 0.
GameObject* MakeBlock(Vector2 center, Vector2 size, int layer = 0, bool trigger = false) {
  GameObject* g = Make("block");
  g->SetLayer(layer);
  g->transform()->SetLocalPosition({center.x, center.y, 0});
  auto* box = g->AddComponent<engine::BoxCollider2D>();
  box->SetSize(size);
  box->SetTrigger(trigger);
  return g;
}

class PhysicsTest : public EngineTest {
 protected:
  void Steps(int n) { engine.FixedSteps(n); }
  // A floor with its top at y = 0 and a ball dropped onto it.
  void DropBallOnFloor(float fromY = 0.8f) {
    // The ball is off the floor's centre at x = 0.3, so a contact point there cannot be mistaken
    // for the middle of the floor.
    floor = MakeBlock({0, -0.5f}, {10, 1});
    floorLog = floor->AddComponent<ContactLog>();
    ball = MakeBall({0.3f, fromY});
    ballLog = ball->AddComponent<ContactLog>();
  }
  // These stay null until DropBallOnFloor has been called.
  GameObject* floor = nullptr;
  GameObject* ball = nullptr;
  ContactLog* floorLog = nullptr;
  ContactLog* ballLog = nullptr;
};

TEST_F(PhysicsTest, ContactsBeginStayAndEndAfterTheStepWithAPointBetweenTheBodies) {
  DropBallOnFloor();
  auto* deaf = ball->AddComponent<ContactLog>();
  deaf->SetEnabled(false);
  // The ball's lowest point starts 0.3 above the floor and lands after about 0.25 s, or some 12 of
  // the 40 steps. The rest is time for stays.
  Steps(40);
  ASSERT_EQ(ballLog->enters, 1);
  EXPECT_EQ(floorLog->enters, 1);
  EXPECT_GT(ballLog->stays, 5);
  EXPECT_EQ(ballLog->exits, 0);
  EXPECT_FALSE(ballLog->duringStep || floorLog->duringStep) << "delivered after the step, not inside it";

  const Collision2D& c = ballLog->lastEnter;
  // Seen from the ball: `gameObject` and `collider` are the other side, `otherCollider` is the
  // ball's own.
  EXPECT_EQ(c.gameObject, floor);
  EXPECT_EQ(c.collider, floor->GetComponent<engine::BoxCollider2D>());
  EXPECT_EQ(c.otherCollider, ball->GetComponent<engine::CircleCollider2D>());
  EXPECT_EQ(c.rigidbody, nullptr) << "the floor has no body of its own";
  ASSERT_GE(c.contactCount, 1);
  Vector2 p = c.GetContact(0).point;
  EXPECT_NEAR(p.x, 0.3f, 0.01f);
  EXPECT_GT(p.y, -0.1f);
  EXPECT_LT(p.y, 0.5f);
  EXPECT_EQ(floorLog->lastEnter.gameObject, ball);
  EXPECT_NEAR(floorLog->lastEnter.GetContact(0).normal.y, -c.GetContact(0).normal.y, 1e-5f) << "each side its own normal";
  EXPECT_EQ(deaf->enters + deaf->stays, 0) << "a disabled component hears nothing";

  // Lifting the ball away ends the contact without either side being disabled, and both sides hear
  // of it.
  ball->transform()->SetPosition({0.3f, 5.0f, 0});
  Steps(2);
  EXPECT_EQ(ballLog->exits, 1);
  EXPECT_EQ(floorLog->exits, 1);
  EXPECT_EQ(ballLog->enters, 1);
}

// Contacts that go on reach only components with a stay hook; their points, worked out when read,
// are the points of the contact as it stands, and stay readable when the callback takes the
// collider away first.
class StayReader : public Component {
 public:
  int stays = 0;
  bool dropCollider = false;
  Vector2 point, normal;
  void OnCollisionStay2D(const Collision2D& c) override {
    ++stays;
    // `otherCollider` is the receiver's own collider, so this removes the ball's shape in the
    // middle of its own callback.
    if (dropCollider) c.otherCollider->SetEnabled(false);  // its fixture and contacts go now
    // A contact without points leaves the last readings as they were.
    if (c.contactCount < 1) return;
    point = c.GetContact(0).point;
    normal = c.GetContact(0).normal;
  }
};
class EnterOnly : public Component {
 public:
  int enters = 0;
  void OnCollisionEnter2D(const Collision2D&) override { ++enters; }
};

TEST_F(PhysicsTest, StaysReachOnlyTheirListenersWithThePointsOfTheContact) {
  DropBallOnFloor();
  auto* reader = ball->AddComponent<StayReader>();
  auto* floorReader = floor->AddComponent<StayReader>();
  Steps(40);
  ASSERT_GT(reader->stays, 5);
  EXPECT_EQ(reader->stays, ballLog->stays);
  EXPECT_NEAR(reader->point.x, 0.3f, 0.01f);
  EXPECT_NEAR(reader->point.y, 0.0f, 0.05f);
  EXPECT_NEAR(reader->normal.y, -floorReader->normal.y, 1e-5f) << "each side its own normal";
  EXPECT_NEAR(std::fabs(reader->normal.y), 1.0f, 1e-4f);

  // Without a stay hook on either side, a resting contact is not delivered at all.
  GameObject* lone = MakeBall({4.0f, 0.6f});
  // x = 4 is still over the floor, which reaches from -5 to 5, and well clear of the first ball.
  auto* quiet = lone->AddComponent<EnterOnly>();
  Steps(40);
  EXPECT_EQ(quiet->enters, 1);

  reader->dropCollider = true;
  // A sleeping body delivers no stays, so without this the callback that drops the collider might
  // not come.
  ball->GetComponent<engine::Rigidbody2D>()->WakeUp();  // it has come to rest meanwhile
  const int before = reader->stays;
  Steps(1);
  // Exactly one more: the call that removed the collider was the last.
  EXPECT_EQ(reader->stays, before + 1);
  EXPECT_NEAR(reader->point.x, 0.3f, 0.05f) << "read after the fixture went";
  Steps(5);
  EXPECT_EQ(reader->stays, before + 1) << "no collider, no contact";
}


TEST_F(PhysicsTest, TriggersEnterStayAndExitWithoutStoppingTheBody) {
  GameObject* zone = MakeBlock({0, 0}, {4, 1}, 0, true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* b = MakeBall({0, 2}, 0.25f);
  auto* log = b->AddComponent<ContactLog>();
  // 100 steps are 2 s, long enough to drop from y = 2 through the zone between 0.5 and -0.5 and
  // out below.
  Steps(100);
  EXPECT_EQ(log->triggerEnters, 1);
  EXPECT_EQ(zoneLog->triggerEnters, 1);
  // Each side is given the other side's collider, not its own.
  EXPECT_EQ(log->lastTrigger, zone->GetComponent<engine::BoxCollider2D>());
  EXPECT_EQ(zoneLog->lastTrigger, b->GetComponent<engine::CircleCollider2D>());
  EXPECT_GT(log->triggerStays, 0);
  EXPECT_EQ(log->triggerExits, 1);
  EXPECT_EQ(zoneLog->triggerExits, 1);
  EXPECT_EQ(log->enters + zoneLog->enters, 0) << "a trigger is no collision";
  EXPECT_LT(b->transform()->position().y, -3.0f) << "it fell through";
}

TEST_F(PhysicsTest, LayersThatIgnoreEachOtherPassThrough) {
  engine::Physics2D::IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(engine::Physics2D::GetIgnoreLayerCollision(8, 9));
  // The rule holds whichever way round the layers are given, and it covers only that pair: layer 8
  // still collides with itself.
  EXPECT_TRUE(engine::Physics2D::GetIgnoreLayerCollision(9, 8));
  EXPECT_FALSE(engine::Physics2D::GetIgnoreLayerCollision(8, 8));
  MakeBlock({0, -0.5f}, {10, 1}, 9);
  GameObject* through = MakeBall({-2, 1}, 0.5f, 8);
  // Layer 0 is not part of the rule, so this ball shows that the floor itself works. It rests at
  // its radius, 0.5, above the top at y = 0.
  GameObject* stopped = MakeBall({2, 1}, 0.5f, 0);
  auto* throughLog = through->AddComponent<ContactLog>();
  Steps(60);
  EXPECT_EQ(throughLog->enters, 0);
  EXPECT_LT(through->transform()->position().y, -2.0f);
  EXPECT_NEAR(stopped->transform()->position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, RaycastsHitTheNearestColliderInTheMask) {
  GameObject* nearBlock = MakeBlock({2, 0}, {1, 1}, 8);
  GameObject* farBlock = MakeBlock({5, 0}, {1, 1}, 9);
  Steps(1);
  struct Case {
    uint32_t mask;
    float distance;
    GameObject* hit;
    float at;
  };
  // Bit n of the mask stands for layer n. The expected distances are the faces nearest the origin:
  // 2 - 0.5 = 1.5 and 5 - 0.5 = 4.5. The last ray is 1 long and ends short of the first face.
  for (const Case& c : {Case{0xFFFFFFFFu, 10, nearBlock, 1.5f}, Case{1u << 9, 10, farBlock, 4.5f},
                        Case{(1u << 8) | (1u << 9), 10, nearBlock, 1.5f}, Case{1u << 3, 10, nullptr, 0},
                        Case{0xFFFFFFFFu, 1.0f, nullptr, 0}}) {
    // The direction has length 2 on purpose. If it were not normalised, the ray of length 1 would
    // reach x = 2 and hit the near block.
    engine::RaycastHit2D hit = engine::Physics2D::Raycast({0, 0}, {2, 0}, c.distance, c.mask);
    EXPECT_EQ(hit ? hit.collider->gameObject() : nullptr, c.hit) << c.mask << " " << c.distance;
    if (!hit || !c.hit) continue;
    EXPECT_NEAR(hit.distance, c.at, 1e-3f);
    EXPECT_NEAR(hit.point.x, c.at, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
  }
}

TEST_F(PhysicsTest, AScaleChangeResizesTheColliderWithoutEndingTheContact) {
  DropBallOnFloor(0.55f);
  Steps(30);
  ASSERT_EQ(ballLog->enters, 1);
  // The radius grows from 0.5 to 1 while the ball rests, so it starts inside the floor and is
  // pushed up to y = 1.
  ball->transform()->SetLocalScale({2, 2, 1});
  Steps(30);
  EXPECT_EQ(ballLog->enters, 1);
  // Box2D ends the contacts of a destroyed fixture, so swapping the fixture for a larger one would
  // show up here as an exit and a second enter.
  EXPECT_EQ(ballLog->exits, 0);
  EXPECT_EQ(floorLog->exits, 0);
  auto* circle = ball->GetComponent<engine::CircleCollider2D>();
  EXPECT_FLOAT_EQ(circle->fixture()->GetShape()->m_radius, 1.0f);
  EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.05f) << "it rests on its new size";
}

TEST_F(PhysicsTest, ADisabledColliderStopsColliding) {
  DropBallOnFloor(0.55f);
  Steps(30);
  ASSERT_EQ(ballLog->enters, 1);
  floor->GetComponent<engine::BoxCollider2D>()->SetEnabled(false);
  Steps(30);
  // The exit still arrives although the floor's collider is the side that went away.
  EXPECT_EQ(ballLog->exits, 1);
  EXPECT_LT(ball->transform()->position().y, -1.0f);

  // The ball's own collider, too: a second ball falls through it onto a second floor.
  MakeBlock({0, -10.5f}, {10, 1});
  // The second floor's top is at y = -10, so a ball of radius 0.5 placed at -9.5 just touches it.
  ball->transform()->SetPosition({0.3f, -9.5f, 0});
  Steps(10);
  EXPECT_EQ(ballLog->enters, 2);
  ball->GetComponent<engine::CircleCollider2D>()->SetEnabled(false);
  GameObject* second = MakeBall({0.3f, -7});
  auto* secondLog = second->AddComponent<ContactLog>();
  Steps(60);
  // The second ball falls through the place where the first one rested. Hitting that ball's
  // collider would have added another enter.
  EXPECT_EQ(secondLog->enters, 1) << "the floor only";
  EXPECT_EQ(ballLog->enters, 2);
  EXPECT_NEAR(second->transform()->position().y, -9.5f, 0.05f);
}

TEST_F(PhysicsTest, APooledObjectComesBackStillWhereItWasPut) {
  GameObject* b = MakeBall({0, 10});
  auto* rb = b->GetComponent<engine::Rigidbody2D>();
  rb->SetAngularVelocity(90);
  Steps(20);
  ASSERT_LT(rb->velocity().y, -3.0f);
  // Deactivated in mid-fall and while turning, then moved, as happens when a pooled object is put
  // back and used again elsewhere.
  b->SetActive(false);
  b->transform()->SetLocalPosition({3, 4, 0});
  Steps(5);
  b->SetActive(true);
  // The old fall and spin must not carry over into the next use.
  EXPECT_EQ(rb->velocity(), Vector2(0, 0));
  EXPECT_EQ(rb->angularVelocity(), 0.0f);
  // Read from the Box2D body before any step, so the move made while inactive has reached the
  // physics on activation.
  EXPECT_FLOAT_EQ(rb->body()->GetPosition().x, 3.0f);
  EXPECT_FLOAT_EQ(rb->body()->GetPosition().y, 4.0f);
  Steps(1);
  // 9.81 * 0.02 is about 0.196. Any speed left from the earlier fall, more than 3, would show at
  // once.
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f, 1e-3f) << "one step of gravity from rest";
}

}  // namespace
