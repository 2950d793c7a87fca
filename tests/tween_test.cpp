// The keyframe tweens and the tab strip, on a headless engine stepped frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/sfx.h"
#include "presentation/effects.h"
#include "presentation/tabs.h"
#include "presentation/tween.h"

using namespace zumbly;
using engine::Vector2;
using engine::Vector3;

namespace {

// At 0.02 s a frame, 50 frames make one second; the frame counts in the tests below are worked out
// from this.
constexpr float kFrame = 0.02f;  // one fixed step a frame: frame counts are exact

engine::GameObject* UiObject(const char* name, engine::Transform* parent = nullptr) {
  engine::GameObject* g = engine::GameObject::Create(name, parent);
  g->AddComponent<engine::RectTransform>();
  return g;
}

// The engine is a member, so it is constructed before the constructor body creates the canvas.
// Each test makes its own scene, which is why counts of live routines can be compared with zero.
struct TweenScene {
  engine::Engine engine;
  engine::GameObject* canvas = nullptr;
  TweenScene() {
    canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kFrame);
  }
};

}  // namespace

// The path lasts 0.1 + 0.1 = 0.2 s, or 10 frames, and the event track 0.5 s, or 25 frames. The
// checks fall after 1, 2, 16 and 36 frames: at the start, on the path, between the two ends, and
// past both.
TEST(Tween, PlaysItsPathAndEventsThenHidesWhenBothTracksAreDone) {
  TweenScene s;
  engine::GameObject* g = UiObject("Doge", s.canvas->transform());
  auto* anim = g->AddComponent<Animator>();
  auto* t = g->AddComponent<Tween>();
  // The object starts hidden so that the check after DoTween proves the call itself shows it,
  // before a frame has run.
  g->SetActive(false);
  t->animName = "Run";
  t->positions = {{0.1f, {0, 0}, {100, 0}}, {0.1f, {100, 0}, {100, 50}}};
  t->eventDuration = 0.5f;
  std::vector<std::string> fired;
  // Two events at one time fire in one frame, in list order; one past the track's end never does.
  t->events.resize(3);
  t->events[0].time = 0.06f;
  // Each event records its frame number after a two-character tag, so comparing the texts from
  // position 2 on compares the frames.
  t->events[0].tweenEvent.AddLambda([&] { fired.push_back("a@" + std::to_string(engine::Time::frameCount())); });
  t->events[1].time = 0.06f;
  t->events[1].tweenEvent.AddLambda([&] { fired.push_back("b@" + std::to_string(engine::Time::frameCount())); });
  // 5 s lies beyond the 0.5 s event track, so the track ends before this event is due.
  t->events[2].time = 5.0f;
  t->events[2].tweenEvent.AddLambda([&] { fired.push_back("late"); });
  int interrupts = 0, callbacks = 0;
  // An interrupt time of 0 calls the interrupt in the very first frame of the run.
  t->DoTween([&] { ++callbacks; }, [&] { ++interrupts; }, 0.0f);
  EXPECT_TRUE(g->activeSelf());
  EXPECT_EQ(anim->state(), "Run");
  s.Frames(1);
  EXPECT_EQ(interrupts, 1);

  s.Frames(1);
  auto* rt = g->GetComponent<engine::RectTransform>();
  EXPECT_GT(rt->anchoredPosition.x, 0.0f);
  EXPECT_LT(rt->anchoredPosition.x, 100.0f);
  // 16 frames, 0.32 s, are now played: the path is over and its callback has run, but the event
  // track has 0.18 s left and keeps the object shown.
  s.Frames(14);
  EXPECT_TRUE(t->onPosition()) << t->tick();
  EXPECT_EQ(callbacks, 1);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].substr(0, 2), "a@");
  EXPECT_EQ(fired[0].substr(2), fired[1].substr(2));  // the same frame
  EXPECT_TRUE(g->activeSelf()) << "the event track still runs";
  // 36 frames, 0.72 s, put both tracks behind, and the object hides. The counts below show that
  // neither the events nor the interrupt ran again.
  s.Frames(20);
  EXPECT_FALSE(g->activeSelf());
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_EQ(interrupts, 1);
}

TEST(Tween, WithoutSegmentsPlaysOnlyTheStateAndStaysShown) {
  TweenScene s;
  engine::GameObject* g = UiObject("Doge", s.canvas->transform());
  g->AddComponent<Animator>();
  auto* t = g->AddComponent<Tween>();
  int fired = 0;
  t->events.resize(1);
  t->events[0].tweenEvent.AddLambda([&] { ++fired; });
  t->eventDuration = 0.1f;
  t->DoTween();
  // 30 frames are 0.6 s, well past the 0.1 s event track; with no path segments the events do not
  // run and nothing hides the object.
  s.Frames(30);
  EXPECT_TRUE(g->activeSelf());
  EXPECT_EQ(fired, 0);
}

TEST(Tween, PreloadPlaysOffToOneSideForASecondThenHidesWhereItWas) {
  TweenScene s;
  engine::GameObject* g = UiObject("Doge", s.canvas->transform());
  g->GetComponent<engine::RectTransform>()->anchoredPosition = {10, 20};
  auto* anim = g->AddComponent<Animator>();
  auto* t = g->AddComponent<Tween>();
  g->SetActive(false);
  t->preloadPositionOffset = {5000, 0};
  t->Preload();
  EXPECT_TRUE(g->activeSelf());
  // The offset replaces the position rather than being added to it: {10, 20} becomes {5000, 0},
  // not {5010, 20}.
  EXPECT_EQ(g->GetComponent<engine::RectTransform>()->anchoredPosition, (Vector2{5000, 0}));
  EXPECT_EQ(anim->plays(), 1);
  // 51 frames are 1.02 s, one frame past the preload's second, when the object is hidden and its
  // first position is put back.
  s.Frames(51);
  EXPECT_FALSE(g->activeSelf());
  EXPECT_EQ(g->GetComponent<engine::RectTransform>()->anchoredPosition, (Vector2{10, 20}));
}

// A celebration set off while its preload still runs plays to its end: the preload neither puts
// it back nor hides it.
TEST(Tween, ARunStartedDuringThePreloadIsNotCutOff) {
  TweenScene s;
  engine::GameObject* g = UiObject("Doge", s.canvas->transform());
  g->AddComponent<Animator>();
  auto* t = g->AddComponent<Tween>();
  // The run takes 1.5 s, or 75 frames, longer than the preload's 50, so the preload's end would
  // fall in the middle of it.
  t->positions = {{1.5f, {0, -300}, {0, 300}}};
  t->eventDuration = 1.5f;
  t->preloadPositionOffset = {5000, 0};
  g->SetActive(false);
  t->Preload();
  s.Frames(10);
  t->DoTween();
  // 55 frames have passed since Preload and 45 since DoTween. At an even pace the run is 0.9 / 1.5
  // = 0.6 along, at y = -300 + 0.6 * 600 = 60; an object put back would stand at 0 and fail the
  // check.
  s.Frames(45);  // past the preload's second
  EXPECT_TRUE(g->activeSelf());
  EXPECT_GT(g->GetComponent<engine::RectTransform>()->anchoredPosition.y, 0) << "on its path, not put back";
  // That makes 105 frames of the run, past its 75.
  s.Frames(60);
  EXPECT_FALSE(g->activeSelf()) << "the run's own end hides it";
}

// The result is the target angle moved by a full turn where that shortens the way. From 350 to 10
// the answer is 370, a turn of 20 degrees forward instead of 340 back.
TEST(Tween, FixRotateTakesTheShortWayRound) {
  EXPECT_FLOAT_EQ(FixRotate(350, 10), 370);
  EXPECT_FLOAT_EQ(FixRotate(10, 350), -10);
  EXPECT_FLOAT_EQ(FixRotate(0, 90), 90);
  EXPECT_FLOAT_EQ(FixRotate(0, 180), 180);  // a tie keeps `to`
}

TEST(TweenTarget, EachKeyframePairTakesItsShareOfTheRunInFixedSteps) {
  TweenScene s;
  engine::GameObject* g = UiObject("Hand", s.canvas->transform());
  auto* target = g->AddComponent<TweenTarget>();
  auto* rt = g->GetComponent<engine::RectTransform>();
  // Keyframes at 0, 0.5 and 1 of a 2 s run: each pair takes 1 s = 50 fixed steps.
  g->transform()->SetLocalEulerAngles({0, 0, 350});
  // Capture stores the element's present state under the given time, so the element is posed
  // before each call. The flag says whether the pair that starts at this keyframe interpolates.
  target->Capture(0.0f, true);
  rt->anchoredPosition = {100, 0};
  g->transform()->SetLocalEulerAngles({0, 0, 10});
  g->transform()->SetLocalScale({2, 2, 1});
  target->Capture(1.0f, true);
  rt->anchoredPosition = {100, 100};
  target->Capture(0.5f, false);  // sorted in between; it holds still over the second pair
  ASSERT_EQ(target->keyframes.size(), 3u);
  EXPECT_FLOAT_EQ(target->keyframes[1].Time, 0.5f);

  // Initialize puts the element back on the first keyframe; the captures above had left it at
  // {100, 100}.
  target->Initialize();
  EXPECT_EQ(rt->anchoredPosition, (Vector2{0, 0}));
  target->DoTween(2.0f);
  s.Frames(25);
  // Half way through the first pair: half way in place and in turn, through 0 and not back.
  EXPECT_NEAR(rt->anchoredPosition.x, 50.0f, 2.5f);
  // One step covers 100 / 50 = 2 units, so the tolerance of 2.5 lets the run be one step early or
  // late.
  EXPECT_NEAR(rt->anchoredPosition.y, 50.0f, 2.5f);
  // The turn goes from 350 to 370, so half way is 360. Turning the long way from 350 down to 10
  // would show about 180 here.
  float z = g->transform()->localEulerAngles().z;
  EXPECT_TRUE(z > 355.0f && z < 365.0f) << z;
  // 52 frames in all, two past the end of the first pair, so the element rests on the middle
  // keyframe.
  s.Frames(27);
  EXPECT_NEAR(rt->anchoredPosition.x, 100.0f, 0.01f);
  EXPECT_NEAR(rt->anchoredPosition.y, 100.0f, 0.01f);
  // The middle keyframe does not interpolate: the element stays put till the run ends.
  s.Frames(80);
  // After 132 frames the 100-frame run is over, and y is still 100 although the last keyframe was
  // captured at y = 0.
  EXPECT_NEAR(rt->anchoredPosition.y, 100.0f, 0.01f);
  // No routine may be left running once the run has ended.
  EXPECT_EQ(s.engine.routines().LiveCount(), 0u);
}

TEST(TweenTarget, FewerThanTwoKeyframesPlayNothing) {
  TweenScene s;
  engine::GameObject* g = UiObject("Lone", s.canvas->transform());
  auto* target = g->AddComponent<TweenTarget>();
  target->Initialize();  // no keyframes: ignored
  target->Capture(0, true);
  // One keyframe makes no pair to move between, so the call starts no routine at all.
  target->DoTween(1.0f);
  EXPECT_EQ(s.engine.routines().LiveCount(), 0u);
}

TEST(CapturedTween, DrivesEveryActiveTargetBelowIt) {
  TweenScene s;
  engine::GameObject* group = UiObject("Group", s.canvas->transform());
  auto* captured = group->AddComponent<CapturedTween>();
  engine::GameObject* a = UiObject("A", group->transform());
  engine::GameObject* b = UiObject("B", group->transform());
  engine::GameObject* hidden = UiObject("Hidden", group->transform());
  for (auto* g : {a, b, hidden}) g->AddComponent<TweenTarget>();
  hidden->SetActive(false);
  // Two targets are expected out of three because the hidden object is inactive when the search
  // runs; it has to be hidden before this call.
  captured->FindTargets();
  ASSERT_EQ(captured->targets.size(), 2u);
  captured->captureTime = 0;
  // One call captures both targets at captureTime. They are moved apart before the second call, so
  // each gets a path of its own.
  captured->Capture();
  a->GetComponent<engine::RectTransform>()->anchoredPosition = {40, 0};
  b->GetComponent<engine::RectTransform>()->anchoredPosition = {0, 40};
  captured->captureTime = 1;
  captured->Capture();
  captured->Initialize();
  captured->duration = 0.2f;
  captured->DoTween();
  // The run lasts 0.2 s, or 10 frames; 20 leave room to finish. Initialize had put both targets
  // back at their start, so only the run can bring them to 40.
  s.Frames(20);
  EXPECT_NEAR(a->GetComponent<engine::RectTransform>()->anchoredPosition.x, 40.0f, 0.01f);
  EXPECT_NEAR(b->GetComponent<engine::RectTransform>()->anchoredPosition.y, 40.0f, 0.01f);
}

TEST(TweenUI, PathSnapsToEachSegmentAndRaisesItsEnd) {
  TweenScene s;
  engine::GameObject* g = UiObject("Panel", s.canvas->transform());
  auto* t = g->AddComponent<TweenUI>();
  t->positions = {{0.1f, {0, -1000}, {0, 0}}};
  int ended = 0;
  t->OnTweenEnd().AddLambda([&] { ++ended; });
  engine::Time::SetTimeScale(0);  // unscaled: it slides in over a paused board
  t->TweenPosition();
  // The segment lasts 0.1 s, or 5 frames: three frames stop part of the way, and the six after
  // them go past the end.
  s.Frames(3);
  float y = g->GetComponent<engine::RectTransform>()->anchoredPosition.y;
  EXPECT_GT(y, -1000.0f);
  EXPECT_LT(y, 0.0f);
  s.Frames(6);
  // The position is compared exactly because the end of a segment sets its end point rather than
  // stopping near it.
  EXPECT_EQ(g->GetComponent<engine::RectTransform>()->anchoredPosition, (Vector2{0, 0}));
  EXPECT_EQ(ended, 1);
  // The time scale is set through a static call, not on the scene, so the test puts it back to
  // normal.
  engine::Time::SetTimeScale(1);
}

TEST(TweenUI, ScalePulseFollowsItsCurvesOnGameTimeAndStopsWhenDisabled) {
  TweenScene s;
  engine::GameObject* g = UiObject("Button", s.canvas->transform());
  auto* t = g->AddComponent<TweenUI>();
  t->scaleDuration = 0.2f;
  t->scaleX = t->scaleY = Curve{{{0, 1}, {0.5f, 2}, {1, 1}}};
  t->TweenScale();
  s.Frames(4);
  // Four frames are 0.08 s of 0.2 s, or 0.4 along the curve. On straight lines between the keys
  // that is a scale of 1.8, inside the tolerance around the peak of 2.
  EXPECT_NEAR(g->transform()->localScale().x, 2.0f, 0.25f);
  engine::Time::SetTimeScale(0);
  float frozen = g->transform()->localScale().x;
  // Unlike the position path, the pulse runs on scaled time, so ten frames at scale 0 leave it
  // where it was.
  s.Frames(10);
  EXPECT_FLOAT_EQ(g->transform()->localScale().x, frozen);
  engine::Time::SetTimeScale(1);
  // With the four frames from before the pause this makes 14, past the pulse's 10, so the curve's
  // last key brings the scale back to 1.
  s.Frames(10);
  EXPECT_EQ(g->transform()->localScale(), (Vector3{1, 1, 1}));
  EXPECT_FALSE(t->scaling());

  t->TweenScale();
  // Disabling stops the pulse at once: the routine is gone without another frame.
  t->SetEnabled(false);
  EXPECT_EQ(s.engine.routines().LiveCount(), 0u);
}

// ------------------------------------------------------------------ tabs

namespace {
// Returns a function that builds a new tab under the given parent at each call. The image and
// button sit on the tab's own object, while the text is on a child and has to be handed to the
// tab.
engine::Template TabTemplate() {
  return [](engine::Transform* parent) {
    engine::GameObject* g = UiObject("Tab", parent);
    g->AddComponent<engine::Image>();
    g->AddComponent<engine::Button>();
    engine::GameObject* label = UiObject("Label", g->transform());
    auto* tab = g->AddComponent<Tab>();
    tab->text = label->AddComponent<engine::Text>();
    return g;
  };
}
engine::Template PageTemplate() {
  return [](engine::Transform* parent) {
    engine::GameObject* g = UiObject("Page", parent);
    g->AddComponent<TabPage>();
    return g;
  };
}
}  // namespace

TEST(Tabs, AddTabNamesTabsAndPagesAndShowsOnlyTheFirst) {
  TweenScene s;
  engine::GameObject* root = UiObject("Tabs", s.canvas->transform());
  auto* control = root->AddComponent<TabControl>();
  control->tabTarget = UiObject("Strip", root->transform())->transform();
  control->tabPageTarget = UiObject("Pages", root->transform())->transform();
  control->tabPrefab = TabTemplate();
  control->tabPagePrefab = PageTemplate();
  for (int i = 0; i < 3; ++i) control->AddTab();
  ASSERT_EQ(control->tabs.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(control->tabs[i]->gameObject()->name(), "Tab" + std::to_string(i));
    EXPECT_EQ(control->tabPages[i]->gameObject()->name(), "TabPage" + std::to_string(i));
    EXPECT_EQ(control->tabs[i]->Index(), i);
    EXPECT_EQ(control->tabPages[i]->tabButton, control->tabs[i]);
    // The first tab added becomes the shown one, and adding more does not change that.
    EXPECT_EQ(control->tabPages[i]->gameObject()->activeSelf(), i == 0);
    EXPECT_EQ(control->tabs[i]->Image()->color, i == 0 ? control->activeTabColor : control->inactiveTabColor);
  }
  control->Clear();
  EXPECT_TRUE(control->tabs.empty());
  EXPECT_TRUE(control->tabPages.empty());
}

TEST(Tabs, NavigateColoursTabsShowsOnePageAndATapNavigates) {
  TweenScene s;
  engine::GameObject* root = UiObject("Tabs", s.canvas->transform());
  auto* control = root->AddComponent<TabControl>();
  // Tabs and pages may share one parent; the control finds them through its own lists.
  control->tabTarget = root->transform();
  control->tabPageTarget = root->transform();
  control->tabPrefab = TabTemplate();
  control->tabPagePrefab = PageTemplate();
  control->AddTab();
  control->AddTab();

  control->Navigate(1);
  control->Navigate(1);  // again: the same colours, nothing else moves
  EXPECT_EQ(control->tabs[0]->Image()->color, control->inactiveTabColor);
  EXPECT_EQ(control->tabs[1]->Image()->color, control->activeTabColor);
  EXPECT_EQ(control->tabs[1]->Text()->color, control->activeTextColor);
  EXPECT_FALSE(control->tabPages[0]->gameObject()->activeSelf());
  EXPECT_TRUE(control->tabPages[1]->gameObject()->activeSelf());

  // Sounds requested so far are dropped, so the list below holds just what the press asked for.
  ClearRequestedSfx();
  control->tabs[0]->Button()->Press();
  EXPECT_TRUE(control->tabPages[0]->gameObject()->activeSelf());
  EXPECT_EQ(RequestedSfx(), std::vector<std::string>{"button"});

  control->Navigate(7);  // outside the list: every page hidden
  EXPECT_FALSE(control->tabPages[0]->gameObject()->activeSelf());
  EXPECT_FALSE(control->tabPages[1]->gameObject()->activeSelf());

  // Scrolling a tab's list to an entry brings that entry to the top.
  engine::GameObject* list = UiObject("List", control->tabPages[1]->transform());
  auto* content = list->AddComponent<ScrollContent>();
  // The entries stand at y = 0, -150, -300 and -450, in the downward order of a list.
  for (int i = 0; i < 4; ++i) {
    auto* e = UiObject("Entry", list->transform())->GetComponent<engine::RectTransform>();
    e->anchoredPosition = {0, -150.0f * static_cast<float>(i)};
    content->entries.push_back(e);
  }
  // The contents are matched to the tabs by index: the first tab has no list to scroll, the second
  // has this one.
  control->contents = {nullptr, content};
  // Entry 2 stands at -300, so the list moves up by 300 to bring it to the top.
  control->Navigate(1, 2);
  EXPECT_TRUE(control->tabPages[1]->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(list->GetComponent<engine::RectTransform>()->anchoredPosition.y, 300.0f);
  control->Navigate(1, 9);  // no such entry: logged, left where it was
  EXPECT_FLOAT_EQ(list->GetComponent<engine::RectTransform>()->anchoredPosition.y, 300.0f);
}
