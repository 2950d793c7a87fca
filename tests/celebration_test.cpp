// The big merges' celebrations on their own: the fourth character's bones (a turned joint carries
// everything below it, keys are eased, a clip loops), and the fanfare and fireworks in their full
// and calm versions.
#include <gtest/gtest.h>

#include <cmath>

#include "content/celebration_content.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"
#include "game/game_manager.h"
#include "support/board_fixture.h"
#include "engine/ui.h"
#include "presentation/fanfare.h"
#include "presentation/fireworks.h"
#include "presentation/skeleton.h"
#include "presentation/tween.h"

namespace zumbly {
namespace {

using engine::Vector2;

float Dist(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An arm of three bones, upright from the origin: shoulder, elbow 100 up, hand 80 above that.
struct Arm {
  VariableBool calm{false};  // outlives the engine, as the game's assets do
  engine::Engine e;
  SkeletalAnimation* skel = nullptr;
  Arm() {
    engine::Engine::BuildScope build;
    engine::GameObject* g = engine::GameObject::Create("Canvas");
    g->AddComponent<engine::Canvas>();
    skel = g->AddComponent<SkeletalAnimation>();
    skel->reducedMotion = &calm;
    for (const char* n : {"Upper", "Fore", "Hand"}) {
      engine::GameObject* p = engine::GameObject::Create(n, g->transform());
      p->AddComponent<engine::RectTransform>();
      skel->bones.push_back({n, static_cast<int>(skel->bones.size()) - 1, {}, 0, p->GetComponent<engine::RectTransform>()});
    }
    skel->bones[1].restOffset = {0, 100};
    skel->bones[2].restOffset = {0, 80};
    SkeletonClip wave{"Wave", 1.0f, true, {{0, {{0, 0}, {0.5f, 90}, {1.0f, 0}}}}};
    skel->clips = {wave};
  }
};

TEST(Skeleton, AJointTurnsEverythingBelowItAboutItself) {
  Arm arm;
  arm.skel->Play("Wave");
  arm.skel->Sample(0.5f);  // the shoulder turned a quarter, counter-clockwise
  const auto& p = arm.skel->poses();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[1].position.x, -100, 1e-3);
  EXPECT_NEAR(p[1].position.y, 0, 1e-3);
  EXPECT_NEAR(p[2].position.x, -180, 1e-3);
  EXPECT_NEAR(p[2].rotation, 90, 1e-4);
  // The pictures hang where their bones are, turned with them.
  engine::RectTransform* hand = arm.skel->bones[2].picture;
  EXPECT_NEAR(hand->anchoredPosition.x, -180, 1e-3);
  EXPECT_NEAR(hand->transform()->localEulerAngles().z, 90, 1e-4);
  // Bones keep their lengths at every moment of the swing.
  for (float t : {0.1f, 0.3f, 0.77f}) {
    arm.skel->Sample(t);
    EXPECT_NEAR(Dist(p[0].position, p[1].position), 100, 1e-3);
    EXPECT_NEAR(Dist(p[1].position, p[2].position), 80, 1e-3);
  }
}

TEST(Skeleton, KeysAreEasedHeldAtTheEndsAndTheClipLoops) {
  BoneTrack t{0, {{0.2f, 10}, {0.6f, 50}}};
  EXPECT_EQ(SampleTrack(t, 0.0f).rotation, 10);
  EXPECT_EQ(SampleTrack(t, 0.9f).rotation, 50);
  EXPECT_NEAR(SampleTrack(t, 0.4f).rotation, 30, 1e-4);
  EXPECT_LT(SampleTrack(t, 0.25f).rotation, 10 + 40 * 0.125f) << "eased, slow out of a key";
  EXPECT_EQ(SampleTrack(BoneTrack{}, 0.5f).rotation, 0);

  Arm arm;
  arm.skel->Play("Wave");
  arm.e.Advance(1.25f, 0.05f);  // round once and a quarter more
  EXPECT_NEAR(arm.skel->time(), 0.25f, 0.03f);
  EXPECT_TRUE(arm.skel->playing());
  // Hidden, it stops; stopped, it stands at rest.
  arm.skel->gameObject()->SetActive(false);
  EXPECT_FALSE(arm.skel->playing());
  arm.skel->Stop();
  EXPECT_NEAR(arm.skel->poses()[2].position.y, 180, 1e-3);

  engine::Log::Clear();
  arm.skel->gameObject()->SetActive(true);
  arm.skel->Play("Dance");
  EXPECT_FALSE(arm.skel->playing());
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "Dance"));
}

TEST(Skeleton, ReducedMotionSwingsAQuarterAsFar) {
  Arm arm;
  arm.calm.SetValue(true);
  arm.skel->Play("Wave");
  arm.skel->Sample(0.5f);
  EXPECT_NEAR(arm.skel->poses()[2].rotation, 90 * arm.skel->calmAmount, 1e-4);
}

// The desktop's celebrations, played on a headless engine.
struct Show {
  VariableBool calm{false};
  engine::Engine e;
  Celebrations c;
  explicit Show(bool reduced) {
    calm.SetValue(reduced);
    engine::Engine::BuildScope build;
    c = BuildCelebrations(SpriteLibrary::Shared(), &calm);
  }
};

TEST(Celebrations, FireworksBurstOutwardOrGlowInPlace) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "calm" : "full");
    Show s(reduced);
    s.c.fireworks->SetActive(true);
    auto* fw = s.c.fireworks->GetComponent<Fireworks>();
    const Fireworks::Shell& shell = fw->shells[0];
    // Half-way up, the rocket shows only in full motion.
    s.e.Advance(fw->rise * 0.5f);
    EXPECT_EQ(fw->SparkOf(0, -1)->color.a > 0, !reduced);
    // After the burst the sparks are lit; in full motion they fly away from the burst, calm they
    // stay on a small ring.
    s.e.Advance(fw->rise * 0.5f + 0.1f);
    engine::Image* spark = fw->SparkOf(0, 0);
    const float early = Dist(spark->rectTransform()->anchoredPosition, shell.burst);
    EXPECT_GT(spark->color.a, 0);
    s.e.Advance(0.4f);
    const float later = Dist(spark->rectTransform()->anchoredPosition, shell.burst);
    if (reduced) EXPECT_NEAR(later, early, 1e-3);
    else EXPECT_GT(later, early + 50);
    // The show hides itself at its end.
    s.e.Advance(fw->duration);
    EXPECT_FALSE(s.c.fireworks->activeSelf());
  }
}

TEST(Celebrations, AFanfareBlowsAndRainsConfettiOrStandsStill) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "calm" : "full");
    Show s(reduced);
    engine::GameObject* f = s.c.fanfare[2];
    f->SetActive(true);
    auto* fanfare = f->GetComponent<Fanfare>();
    ASSERT_FALSE(fanfare->confetti.empty());
    engine::RectTransform* trumpet = fanfare->trumpets[0]->rectTransform();
    const Vector2 rest = trumpet->anchoredPosition;  // posed at its first frame
    float turned = 0, fell = 0, confettiShown = 0;
    const float confettiStart = fanfare->confetti[0]->rectTransform()->anchoredPosition.y;
    for (int i = 0; i < 40; ++i) {
      s.e.Advance(1.0f / 60.0f);
      turned = std::max(turned, std::fabs(fanfare->trumpets[0]->transform()->localEulerAngles().z));
      confettiShown = std::max(confettiShown, fanfare->confetti[0]->color.a);
      fell = std::max(fell, confettiStart - fanfare->confetti[0]->rectTransform()->anchoredPosition.y);
    }
    EXPECT_GT(fanfare->trumpets[0]->color.a, 0.9f);
    EXPECT_EQ(turned > 5, !reduced);
    EXPECT_EQ(confettiShown > 0, !reduced);
    EXPECT_EQ(fell > 50, !reduced);
    if (reduced) {
      EXPECT_EQ(trumpet->anchoredPosition.x, rest.x);
    }
    s.e.Advance(fanfare->duration);
    EXPECT_FALSE(f->activeSelf());
  }
}

TEST(Celebrations, TheFourthCharacterIsMovedByItsBones) {
  Show s(false);
  Tween* t = s.c.doge[3];
  ASSERT_NE(s.c.skeleton, nullptr);
  EXPECT_EQ(t->transform()->GetChild(0)->gameObject(), s.c.skeleton->gameObject());
  t->DoTween();
  s.c.skeleton->Play("Cheer");
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 48; ++i) {
    s.e.Advance(1.0f / 60.0f);
    const float z = s.c.skeleton->poses()[3].rotation;  // the left upper arm
    lowest = std::min(lowest, z);
    highest = std::max(highest, z);
  }
  EXPECT_GT(highest - lowest, 30) << "the arm waves";
  s.e.Advance(2.0f);
  EXPECT_FALSE(t->gameObject()->activeSelf()) << "the run ends hidden";
}

// The flash runs on unscaled time, so a paused board (a popup opening on the merge) still sees it
// through: start colour at once, half-way at 0.05 s, clear again with its old colour by 0.1 s.
TEST(Celebrations, TheFlashFadesOverATenthOfASecondOfUnscaledTime) {
  zumbly::testing::BoardFixture b;
  GameManager* gm = b.controller();
  engine::GameObject* g = engine::GameObject::Create("Flash", nullptr, false);
  gm->flash = g->AddComponent<engine::Image>();
  gm->flash->color = {0.2f, 0.4f, 0.6f, 0};
  gm->startColor = {1, 1, 1, 0.8f};
  gm->endColor = {1, 1, 0.5f, 0};
  engine::Time::SetTimeScale(0);
  gm->Flash();
  EXPECT_TRUE(g->activeSelf());
  EXPECT_FLOAT_EQ(gm->flash->color.a, 0.8f);
  b.engine().Frame(0.05f);
  EXPECT_NEAR(gm->flash->color.a, 0.4f, 1e-4);
  EXPECT_NEAR(gm->flash->color.b, 0.75f, 1e-4);
  b.engine().Frame(0.05f);
  b.engine().Frame(0.01f);
  EXPECT_EQ(gm->flash->color.a, 0.0f);
  EXPECT_FLOAT_EQ(gm->flash->color.r, 0.2f);
  EXPECT_FLOAT_EQ(gm->flash->color.b, 0.6f);
  // A second flash over the first keeps the colour the first one found.
  gm->Flash();
  b.engine().Frame(0.03f);
  gm->Flash();
  b.engine().Frame(0.2f);
  b.engine().Frame(0.01f);
  EXPECT_FLOAT_EQ(gm->flash->color.g, 0.4f);
  EXPECT_EQ(gm->flash->color.a, 0.0f);
  engine::Time::SetTimeScale(1);
}

}  // namespace
}  // namespace zumbly
