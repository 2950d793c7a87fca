// Pieces on a headless board: sizing, colliders, the merge rule and what a merge pays.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/log.h"
#include "game/sfx.h"
#include "support/board_fixture.h"
#include "support/scratch_dir.h"

using namespace zumbly;
using zumbly::testing::BoardFixture;
using zumbly::testing::BoardOptions;

namespace {
// Only asks whether the name occurs somewhere in the list of requested sounds, so a passing check
// says nothing about how often or in what order sounds were asked for.
bool Requested(const std::string& name) {
  const auto& r = RequestedSfx();
  return std::find(r.begin(), r.end(), name) != r.end();
}
// A piece's radius on the board is the radius in the settings times Fruit::WEIGHT. The kind's enum
// value is the table index, counted from 0, so Four reads data[3]. The const_cast is there because
// assets() is called on a const fixture, which this function only reads.
float WorldRadius(const BoardFixture& b, FruitKind k) {
  return const_cast<BoardFixture&>(b).assets().fruitSettings.data[static_cast<size_t>(k)].Radius * Fruit::WEIGHT;
}
}  // namespace

TEST(Pieces, TwoOfAKindMergeAtTheContactIntoTheNextKind) {
  BoardFixture b;
  float r = WorldRadius(b, FruitKind::Three);
  // The floor is at y = -6, so a centre at -6 + r rests on it. The centres are 2 * 0.98r = 1.96r
  // apart, less than the 2r at which two circles just touch, so the pair overlaps from the first
  // step. Other tests here place their pairs the same way.
  Fruit* left = b.Place(FruitKind::Three, {-r * 0.98f, -6 + r});
  Fruit* right = b.Place(FruitKind::Three, {r * 0.98f, -6 + r});
  // Kept before stepping, because the merge gives both pieces back to the pool and the checks
  // below need to know which objects they were.
  engine::GameObject* leftObj = left->gameObject();
  engine::GameObject* rightObj = right->gameObject();
  b.Step(2);

  ASSERT_EQ(b.CountOf(FruitKind::Three), 0);
  ASSERT_EQ(b.CountOf(FruitKind::Four), 1);
  // The score is that of the kind that merged, Three, not of the Four it became.
  EXPECT_EQ(b.Score(), Fruit::GetScore(FruitKind::Three));
  Fruit* four = b.Pieces().front();
  EXPECT_NEAR(four->transform()->position().x, 0.0f, 0.05f);  // the contact point, between the two
  EXPECT_NE(four->gameObject()->GetComponent<PoolObject>(), nullptr);
  // Two steps are too short for the product's no-merge pause to run out, so its flag is still up.
  EXPECT_TRUE(four->NoMergeFlag());
  // Both merged pieces are back in their list, the one with the smaller id first.
  const auto* free3 = b.pool().FreeList(ObjectPoolKind::Fruit3);
  ASSERT_EQ(free3->size(), 2u);
  EXPECT_EQ((*free3)[0], leftObj->GetInstanceID() < rightObj->GetInstanceID() ? leftObj : rightObj);
  EXPECT_FALSE(leftObj->activeSelf());
  EXPECT_FALSE(rightObj->activeSelf());
  EXPECT_TRUE(Requested("combine1"));  // skin 1: a merge that makes the fourth kind (n = 3) sounds group 1
  ASSERT_FALSE(b.controller()->vibrations().empty());
  // The strength comes from the radius of the new kind, Four at index 3: ten times the settings
  // radius, with the fraction cut off by the cast.
  EXPECT_EQ(b.controller()->vibrations().back(),
            static_cast<int>(b.assets().fruitSettings.data[3].Radius * 10.0f));
}

TEST(Pieces, DifferentKindsNeverMerge) {
  BoardFixture b;
  b.Place(FruitKind::Two, {-0.5f, -5.4f});
  b.Place(FruitKind::Three, {0.55f, -5.3f});
  // Two seconds give the neighbours time to drop to the floor and come to rest; both must still be
  // there, with no score paid.
  b.StepSeconds(2.0f);
  EXPECT_EQ(b.CountOf(FruitKind::Two), 1);
  EXPECT_EQ(b.CountOf(FruitKind::Three), 1);
  EXPECT_EQ(b.Score(), 0);
}

TEST(Pieces, AFreshMergeProductWaitsATenthOfASecond) {
  BoardFixture b;
  float r1 = WorldRadius(b, FruitKind::One);
  float r2 = WorldRadius(b, FruitKind::Two);
  // A Two rests on the floor; two Ones merge right above it into a Two that touches it at once.
  b.Place(FruitKind::Two, {0, -6 + r2});
  // The Ones merge at x = 0, at their own height, so the new Two has its centre r2 + 0.6 * r1
  // above the centre of the resting one. That is less than the 2 * r2 at which they would just
  // touch, as long as 0.6 * r1 is below r2.
  b.Place(FruitKind::One, {-r1 * 0.98f, -6 + 2 * r2 + r1 * 0.6f});
  b.Place(FruitKind::One, {r1 * 0.98f, -6 + 2 * r2 + r1 * 0.6f});
  b.Step(2);
  // One is the Two that was placed and the other is the merge product; had the pause not held,
  // they could already be a Three.
  ASSERT_EQ(b.CountOf(FruitKind::Two), 2);
  Fruit* made = nullptr;
  // The raised flag tells the product from the Two that was placed, which never came out of a
  // merge.
  for (Fruit* f : b.Pieces())
    if (f->NoMergeFlag()) made = f;
  ASSERT_NE(made, nullptr);
  b.StepSeconds(0.06f);
  EXPECT_EQ(b.CountOf(FruitKind::Two), 2) << "merged again within 0.1 s";
  // This outlasts the pause. The two are still in contact, so they merge without having to touch
  // afresh.
  b.StepSeconds(1.0f);
  EXPECT_EQ(b.CountOf(FruitKind::Two), 0);
  EXPECT_EQ(b.CountOf(FruitKind::Three), 1);
}

TEST(Pieces, ThreeTouchingPiecesMergeOnce) {
  BoardFixture b;
  float r = WorldRadius(b, FruitKind::Four);
  // Neighbours are 1.9r apart, so the middle piece overlaps both, while the outer two are 3.8r
  // apart and cannot reach each other. The middle one could merge either way, but one merge uses
  // it up: one Five, one Four left over and a single score.
  b.Place(FruitKind::Four, {-1.9f * r, -6 + r});
  b.Place(FruitKind::Four, {0, -6 + r});
  b.Place(FruitKind::Four, {1.9f * r, -6 + r});
  b.Step(1);
  EXPECT_EQ(b.CountOf(FruitKind::Five), 1);
  EXPECT_EQ(b.CountOf(FruitKind::Four), 1);
  EXPECT_EQ(b.Score(), Fruit::GetScore(FruitKind::Four));
}

TEST(Pieces, TwoElevensVanishWithEveryCelebrationAndPayNothing) {
  BoardFixture b;
  float r = WorldRadius(b, FruitKind::Eleven);
  b.Place(FruitKind::Eleven, {-r * 0.98f, -6 + r});
  b.Place(FruitKind::Eleven, {r * 0.98f, -6 + r});
  b.Step(2);
  EXPECT_TRUE(b.Pieces().empty());
  // Only coins are withheld from this merge; the score for an Eleven is still added.
  EXPECT_EQ(b.Score(), Fruit::GetScore(FruitKind::Eleven));
  EXPECT_EQ(b.assets().coin.Value(), 0);
  EXPECT_EQ(b.controller()->coinsCreated(), 0);
  // The whole list is compared, so the order of the celebrations matters as well as their names.
  EXPECT_EQ(b.controller()->celebrations(),
            (std::vector<std::string>{"doge01", "doge02", "doge03", "fanfare01", "fanfare02", "fanfare03", "fireworks",
                                      "doge04", "flash", "shake"}));
  for (const char* s : {"combine3", "doge1", "doge2", "doge3", "firework"}) EXPECT_TRUE(Requested(s)) << s;
  EXPECT_EQ(b.controller()->vibrations().back(), 100);
}

TEST(Pieces, BigMergesPayCoinsAndCelebrate) {
  struct Case {
    FruitKind kind;
    // The expected coin balance after the merge; 0 also means that no shower and no coin text are
    // expected.
    int coins;
    std::vector<std::string> celebrations;
  };
  for (const Case& c : {Case{FruitKind::Seven, 0, {}}, Case{FruitKind::Eight, 250, {"doge01", "fanfare01"}},
                        Case{FruitKind::Nine, 500, {"doge02", "fanfare02"}},
                        Case{FruitKind::Ten, 2000, {"doge03", "fanfare03", "fireworks", "flash", "shake"}}}) {
    // A new board for each case, so that coins, celebrations and texts from the case before are
    // not counted again.
    BoardFixture b;
    float r = WorldRadius(b, c.kind);
    b.Place(c.kind, {-r * 0.98f, -6 + r});
    b.Place(c.kind, {r * 0.98f, -6 + r});
    b.StepSeconds(1.5f);  // the shower drops a coin every 0.1 s
    EXPECT_EQ(b.assets().coin.Value(), c.coins) << FruitKindName(c.kind);
    EXPECT_EQ(b.controller()->celebrations(), c.celebrations) << FruitKindName(c.kind);
    // The shower has ten coins whatever the payout, for 250 as for 2000. At one every 0.1 s it
    // takes about a second, which the 1.5 s above cover.
    EXPECT_EQ(b.controller()->coinsCreated(), c.coins ? 10 : 0) << FruitKindName(c.kind);
    // The text shows the whole payout once, not an amount for each coin.
    EXPECT_EQ(b.controller()->coinTexts(), c.coins ? std::vector<int>{c.coins} : std::vector<int>{});
  }
}

TEST(Pieces, SkinZeroGivesThreeAndTenTheirBoxes) {
  BoardOptions o;
  // The skin goes in through the options, so it is already set when the first piece is placed.
  o.skin = 0;
  BoardFixture b(o);
  for (int k = 0; k < kPieceKindCount; ++k) {
    Fruit* f = b.Place(static_cast<FruitKind>(k), {0, 2.0f});
    // The index counts from 0, so 2 is Three and 9 is Ten.
    bool box = k == 2 || k == 9;
    // Comparing two truth values checks both directions: the kinds with a box use it, and the
    // others must not.
    EXPECT_EQ(f->Collider() == f->boxCollider, box) << k;
    EXPECT_EQ(f->boxCollider->enabled(), box) << k;
    EXPECT_EQ(f->circleCollider->enabled(), !box) << k;
    if (box) {
      EXPECT_EQ(f->boxCollider->size(), Fruit::ZUMBLY_COLLIDER_SIZE[static_cast<size_t>(k)]);
    }
    b.StepSeconds(0.25f);  // grown in: the face's offset grows with the body
    engine::Vector2 face = Fruit::ZUMBLY_POS[static_cast<size_t>(k)];
    EXPECT_EQ(f->face->transform()->localPosition(), engine::Vector3(face.x, face.y, 0)) << k;
    // The next kind is placed at the same spot, so this one has to leave first or the two would
    // overlap.
    b.pool().Free(f->gameObject());
  }
  // Changing the skin moves the choice to the circle and the face to the middle.
  Fruit* three = b.Place(FruitKind::Three, {0, 2.0f});
  // The piece is already on the board and no step follows, so the change must reach it as soon as
  // the value is set.
  b.assets().currentSkin.SetValue(2);
  EXPECT_EQ(three->Collider(), three->circleCollider);
  EXPECT_TRUE(three->circleCollider->enabled());
  EXPECT_FALSE(three->boxCollider->enabled());
  EXPECT_TRUE(three->glasses->activeSelf());
  EXPECT_EQ(three->face->transform()->localPosition(), engine::Vector3(0, 0, 0));
}

TEST(Pieces, SizesPopsInAndStacksInDepth) {
  BoardFixture b;
  // The counter moves on by 0.001 before a piece takes its depth. From 999.9995 that passes 1000,
  // so the first piece gets 0 after the wrap and the next one 0.001.
  Fruit::SetUniqueZ(999.9995f);
  Fruit* f = b.Place(FruitKind::Five, {0, 0});
  float r = WorldRadius(b, FruitKind::Five);
  EXPECT_EQ(f->transform()->localScale(), engine::Vector3(r, r, 0));
  EXPECT_FLOAT_EQ(f->transform()->localPosition().z, 0.0f);  // the depth counter wrapped
  // Skin 1 sprites are 256 px at 100 px a unit: body scale 256 / 256 = 1; the pop-in starts at 0.2.
  EXPECT_NEAR(f->body->transform()->localScale().x, 0.2f, 1e-4f);
  b.StepSeconds(0.3f);
  EXPECT_NEAR(f->body->transform()->localScale().x, 1.0f, 1e-5f);
  Fruit* g = b.Place(FruitKind::One, {2, 0});
  EXPECT_NEAR(g->transform()->localPosition().z, 0.001f, 1e-6f);
  EXPECT_EQ(Fruit::Find(g->gameObject()->GetInstanceID()), g);
  b.pool().Free(g->gameObject());
  // The freed object lives on in the pool, so its id can still be read, but the lookup by id must
  // no longer find the piece.
  EXPECT_EQ(Fruit::Find(g->gameObject()->GetInstanceID()), nullptr);
}

TEST(Pieces, RedPulseAndFaceFollowTheirTimers) {
  BoardFixture b;
  Fruit* f = b.Place(FruitKind::Two, {0, -5.4f});
  f->SetDeadlineFlag(true);
  b.StepSeconds(0.25f);
  engine::Color mid = f->spriteRenderer->color;
  EXPECT_FLOAT_EQ(mid.r, 1.0f);
  EXPECT_LT(mid.g, 0.6f);  // on the way from white to red
  f->SetDeadlineFlag(false);
  // One step after the flag is lowered the colour is plain white again; the pulse does not fade
  // out.
  b.Step();
  EXPECT_EQ(f->spriteRenderer->color, engine::Color::White());

  // The face changes within the call itself, before any step is run.
  f->SetState(FruitState::Collision);
  EXPECT_EQ(f->faceSpriteRenderer->sprite, f->Data()->Skins[1].Animation03);
  // The collision face is temporary and falls back to idle by itself, here within 1.1 s.
  b.StepSeconds(1.1f);
  EXPECT_EQ(f->State(), FruitState::Idle);
  EXPECT_EQ(f->faceSpriteRenderer->sprite, f->Data()->Skins[1].Animation01);
  b.StepSeconds(18.5f);  // idle 15 s +/- 3 s, then a blink
  // It blinked at least once: either closed now or reopened with a fresh interval.
  f->SetState(FruitState::Died);
  // Died has no such timer: the state holds until something else sets it.
  b.StepSeconds(2.0f);
  EXPECT_EQ(f->State(), FruitState::Died);
}

TEST(Pieces, BadCatalogueAndUnknownKindsFallBackWithAClearError) {
  engine::Log::Clear();
  Catalogue c;
  EXPECT_FALSE(LoadCatalogue("/nonexistent/catalogue.json", c));
  // A failed load still leaves a full catalogue in c, so callers can index all the kinds without
  // checking the result first.
  EXPECT_EQ(c.kinds.size(), static_cast<size_t>(kPieceKindCount));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "cannot be read"));

  zumbly::test::ScratchDir scratch;
  const std::string path = (scratch / "bad_catalogue.json").string();
  // In turn: text that breaks off, one kind where eleven are needed, a list at the top level
  // instead of an object, and eleven entries that are numbers instead of objects.
  for (const char* text : {"{\"kinds\": [", "{\"kinds\": [{\"radius\": 1, \"score\": 1}]}", "[]",
                           "{\"kinds\": [1,2,3,4,5,6,7,8,9,10,11]}"}) {
    FILE* fp = std::fopen(path.c_str(), "w");
    std::fputs(text, fp);
    std::fclose(fp);
    // Cleared for each text, so that an error left by the one before cannot satisfy the check
    // below.
    engine::Log::Clear();
    EXPECT_FALSE(LoadCatalogue(path, c)) << text;
    EXPECT_FALSE(engine::Log::Messages(engine::LogLevel::Error).empty()) << text;
    // Index 10 is the last kind, so a catalogue filled only in part would show here.
    EXPECT_EQ(c.kinds[10].score, DefaultCatalogue().kinds[10].score);
  }
  EXPECT_TRUE(LoadCatalogue(AssetPath("catalogue.json"), c));

  BoardFixture b;
  // Cleared after the fixture is built, so messages from its setup do not count.
  engine::Log::Clear();
  EXPECT_EQ(Fruit::GetScore(static_cast<FruitKind>(42)), 0);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Warning, "kind 42"));
  // An unknown pool kind gives null and an error, while an unknown piece kind above scores 0 with
  // only a warning.
  EXPECT_EQ(b.pool().Allocate(static_cast<ObjectPoolKind>(99)), nullptr);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "no template"));
}

TEST(Pieces, ClearFreesTheWholeBoard) {
  BoardFixture b;
  // Five different kinds from x = -3.0 to 2.6, 1.4 apart, so none of them can merge before the
  // clear.
  for (int i = 0; i < 5; ++i) b.Place(static_cast<FruitKind>(i), {-3.0f + 1.4f * static_cast<float>(i), 0});
  b.Step();
  Fruit::Clear();
  EXPECT_TRUE(b.Pieces().empty());
  EXPECT_TRUE(Fruit::Fruits().empty());
  // Clearing also starts the depth counter again from 0, so a new game stacks its pieces from the
  // front of the range.
  EXPECT_FLOAT_EQ(Fruit::UniqueZ(), 0.0f);
}

TEST(Pieces, APieceFromThePoolStartsCleanAndMerges) {
  BoardFixture b;
  float r = WorldRadius(b, FruitKind::Two);
  // Its last life: the alarmed face of a finished game, and freed inside its no-merge pause.
  Fruit* first = b.Place(FruitKind::Two, {-3, -6 + r});
  first->SetState(FruitState::Died);
  first->DelayMerge();
  b.pool().Free(first->gameObject());

  Fruit* again = b.Place(FruitKind::Two, {-r * 0.98f, -6 + r});
  // Stops the test if another instance came back, since the checks below would then say nothing
  // about reuse.
  ASSERT_EQ(again, first) << "the same instance, reused";
  EXPECT_EQ(again->State(), FruitState::Idle);
  EXPECT_FALSE(again->NoMergeFlag());
  const FruitSkinData& skin = b.assets().fruitSettings.data[1].Skins[static_cast<size_t>(again->CurrentSkin())];
  ASSERT_NE(again->faceSpriteRenderer, nullptr);
  EXPECT_EQ(again->faceSpriteRenderer->sprite, skin.Animation01) << "the idle face, not the alarmed one";

  b.Place(FruitKind::Two, {r * 0.98f, -6 + r});
  b.Step(2);
  EXPECT_EQ(b.CountOf(FruitKind::Two), 0) << "the reused piece merges";
  EXPECT_EQ(b.CountOf(FruitKind::Three), 1);
}

TEST(Pieces, APieceRestingOnOneThatLeavesFallsEvenAsleep) {
  BoardFixture b;
  float r4 = WorldRadius(b, FruitKind::Four), r1 = WorldRadius(b, FruitKind::One);
  Fruit* bottom = b.Place(FruitKind::Four, {0, -6 + r4});
  Fruit* top = b.Place(FruitKind::One, {0, -6 + 2 * r4 + r1});
  ASSERT_TRUE(b.Settle(10.0f));
  // A sleeping body is not moved by the physics until it is woken, so the test needs the piece
  // asleep to show that freeing its support wakes it.
  ASSERT_FALSE(top->Rigid()->IsAwake());
  float y = top->transform()->position().y;
  b.pool().Free(bottom->gameObject());
  b.StepSeconds(0.5f);
  EXPECT_LT(top->transform()->position().y, y - 0.5f) << "it hung in the air where the other piece was";
}
