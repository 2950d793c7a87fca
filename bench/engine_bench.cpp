// What the engine costs on top of Box2D, on boards that move as a player keeps them moving. A
// board of 80 real pieces is stepped through the engine (the pieces' FixedUpdate, poses to and
// from the bodies, the Box2D step, contact delivery and merges), and the same bodies (same
// circles, poses, velocities, walls and floor, same world settings) are stepped in a bare b2World
// copied from it. The box is rocked gently and sleeping is off, so no piece rests: pieces slide,
// touch and part, merge, and fresh ones are dropped in to keep 80 on the board. The bare world is
// copied anew before every timed block, so both step the same state.
//
// A second ratio comes from a greedy bot's game: at states along it, the engine's steps and a
// bare copy's steps from that same state are timed against each other.
//
// Closing lines: `engine/raw step ratio, 80 moving pieces: R` and
// `engine/raw step ratio, greedy bot game states: R`.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "content/autoplay_bot.h"
#include "support/board_fixture.h"
#include "support/ingame_fixture.h"

// ------------------------------------------------------------------ the boards

namespace {

using zumbly::FruitKind;
using zumbly::testing::BoardFixture;
using zumbly::testing::BoardOptions;


int AwakeBodies(b2World& w) {
  int n = 0;
  for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) n += b->IsEnabled() && b->GetType() == b2_dynamicBody && b->IsAwake();
  return n;
}

// A bare Box2D world holding copies of every enabled body and fixture of the engine's world.
std::unique_ptr<b2World> CopyWorld(b2World& from, bool& settled, bool settle = true) {
  auto to = std::make_unique<b2World>(from.GetGravity());
  to->SetAllowSleeping(from.GetAllowSleeping());
  to->SetWarmStarting(from.GetWarmStarting());
  to->SetContinuousPhysics(from.GetContinuousPhysics());
  to->SetSubStepping(from.GetSubStepping());
  // Made last to first: Box2D puts each new body at the head of its list, so the copy's list (the
  // order its solver meets the bodies in) is the original's.
  std::vector<b2Body*> order;
  for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) order.push_back(b);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    b2Body* b = *it;
    if (!b->IsEnabled() || !b->GetFixtureList()) continue;
    b2BodyDef def;
    def.type = b->GetType();
    def.position = b->GetPosition();
    def.angle = b->GetAngle();
    def.linearVelocity = b->GetLinearVelocity();
    def.angularVelocity = b->GetAngularVelocity();
    def.linearDamping = b->GetLinearDamping();
    def.angularDamping = b->GetAngularDamping();
    def.gravityScale = b->GetGravityScale();
    def.fixedRotation = b->IsFixedRotation();
    def.bullet = b->IsBullet();
    def.allowSleep = b->IsSleepingAllowed();
    def.awake = settle || b->IsAwake();  // settling: starts awake, rests again with contacts of its own
    b2Body* copy = to->CreateBody(&def);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2FixtureDef fd;
      fd.shape = f->GetShape();
      fd.density = f->GetDensity();
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.restitutionThreshold = f->GetRestitutionThreshold();
      fd.isSensor = f->IsSensor();
      fd.filter = f->GetFilterData();
      copy->CreateFixture(&fd);
    }
  }
  settled = false;
  for (int i = 0; settle && i < 1000 && !settled; ++i) {
    to->Step(0.02f, 8, 3);
    settled = true;
    for (b2Body* b = to->GetBodyList(); b; b = b->GetNext())
      if (b->GetType() == b2_dynamicBody && b->IsAwake()) settled = false;
  }
  return to;
}

// The box of the benchmark: wide enough that 80 small pieces lie a few rows deep and go to sleep.
zumbly::BoxLayout BenchBox() {
  zumbly::BoxLayout box;
  box.innerWidth = 16.0f;
  box.wallHeight = 14.0f;
  return box;
}

// Drops pieces of the three smallest kinds across the box, as a player would, each of a kind
// that the pieces where it lands are not, until `count` of them lie there asleep. Two of a kind
// that touch all the same merge on the way, so the settled board has none touching: nothing
// merges while it is measured.
bool FillBoard(BoardFixture& board, int count) {
  const FruitKind kinds[3] = {FruitKind::One, FruitKind::Two, FruitKind::Three};
  const zumbly::BoxLayout box = BenchBox();
  const float margin = 0.7f, span = box.innerWidth - 2 * margin;
  const float dropY = box.floorY + box.wallHeight - 1.0f;
  for (int drop = 0; drop < 2000; ++drop) {
    if (static_cast<int>(board.Pieces().size()) >= count) {
      if (board.Settle(30.0f) && static_cast<int>(board.Pieces().size()) == count) return true;
      continue;
    }
    float x = box.left() + margin + std::fmod(static_cast<float>(drop) * 2.37f, span);
    bool near[3] = {false, false, false};
    for (zumbly::Fruit* f : board.Pieces()) {
      engine::Vector3 p = f->transform()->position();
      if (std::fabs(p.x - x) < 1.8f && static_cast<int>(f->Kind()) < 3) near[static_cast<int>(f->Kind())] = true;
    }
    int k = drop % 3;
    for (int i = 0; i < 3 && near[k]; ++i) k = (k + 1) % 3;
    board.Place(kinds[k], {x, dropY});
    board.Step(15);
  }
  return false;
}

// The box tilts a few degrees one way and the other, every three seconds: the pile keeps sliding.
b2Vec2 RockedGravity(int step) {
  const float angle = 0.12f * std::sin(static_cast<float>(step) * 0.02f * 2.0f * 3.14159265f / 3.0f);
  return {9.81f * std::sin(angle), -9.81f * std::cos(angle)};
}

struct Setup {
  int pieces = 0;
  std::unique_ptr<BoardFixture> board;
  std::unique_ptr<b2World> raw;
  int step = 0;  // of the rocking
  int drops = 0;
};

// Fresh pieces into the top of the box until it holds `count` again (merges take some away).
void Refill(Setup& s) {
  const zumbly::BoxLayout box = BenchBox();
  const FruitKind kinds[3] = {FruitKind::One, FruitKind::Two, FruitKind::Three};
  const float span = box.innerWidth - 1.4f;
  for (int guard = 0; guard < 200 && static_cast<int>(s.board->Pieces().size()) < s.pieces; ++guard, ++s.drops) {
    float x = box.left() + 0.7f + std::fmod(static_cast<float>(s.drops) * 2.37f, span);
    s.board->Place(kinds[s.drops % 3], {x, box.floorY + box.wallHeight - 1.0f});
    s.board->Step(4);
  }
}

// The engine's world and a bare copy of it, stepped the same way from the same state.
void StepEngine(Setup& s) {
  s.board->engine().physics().world()->SetGravity(RockedGravity(s.step++));
  s.board->engine().FixedStep();
}

void CopyToRaw(Setup& s) {
  bool settled = false;
  s.raw = CopyWorld(*s.board->engine().physics().world(), settled, false);
  s.raw->SetAllowSleeping(false);
}

Setup& Current(int pieces) {
  static Setup s;
  if (s.pieces == pieces) return s;
  s.raw.reset();
  s.board.reset();
  s.pieces = pieces;
  BoardOptions options;
  options.box = BenchBox();
  s.board = std::make_unique<BoardFixture>(options);
  s.board->Step(2);  // the pool and the controller start
  if (!FillBoard(*s.board, pieces))
    std::fprintf(stderr, "board of %d: %zu pieces, not all asleep\n", pieces, s.board->Pieces().size());
  s.board->Step(60);  // past the last pop-in
  b2World* w = s.board->engine().physics().world();
  w->SetAllowSleeping(false);
  for (b2Body* b = w->GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
  for (int i = 0; i < 100; ++i) StepEngine(s);  // the pile starts sliding
  Refill(s);
  CopyToRaw(s);
  return s;
}

// The engine's fixed step: FixedUpdate, poses to and from the bodies, the Box2D step, contacts.
void BM_EngineFixedStep(benchmark::State& state) {
  Setup& s = Current(static_cast<int>(state.range(0)));
  for (auto _ : state) StepEngine(s);
  state.counters["pieces"] = static_cast<double>(s.board->Pieces().size());
  state.counters["awake"] = static_cast<double>(AwakeBodies(*s.board->engine().physics().world()));
  Refill(s);
}

// A whole frame holding one fixed step: the above plus every piece's frame update.
void BM_EngineFrame(benchmark::State& state) {
  Setup& s = Current(static_cast<int>(state.range(0)));
  engine::Engine& e = s.board->engine();
  for (auto _ : state) {
    e.physics().world()->SetGravity(RockedGravity(s.step++));
    e.FixedSteps(1);
  }
  state.counters["pieces"] = static_cast<double>(s.board->Pieces().size());
  state.counters["awake"] = static_cast<double>(AwakeBodies(*e.physics().world()));
  Refill(s);
}

void BM_RawBox2DStep(benchmark::State& state) {
  Setup& s = Current(static_cast<int>(state.range(0)));
  CopyToRaw(s);
  const auto& p = s.board->engine().physics();
  int step = s.step;
  for (auto _ : state) {
    s.raw->SetGravity(RockedGravity(step++));
    s.raw->Step(0.02f, p.velocityIterations, p.positionIterations);
  }
  state.counters["bodies"] = static_cast<double>(s.raw->GetBodyCount());
  state.counters["awake"] = static_cast<double>(AwakeBodies(*s.raw));
}

template <typename F>
double Seconds(F&& f, int n) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f(i);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Bare Box2D steps of the engine's own world: the same bodies, contacts, broad-phase tree and
// memory as the engine's steps, with nothing of ours hooked in.
double BareSteps(engine::PhysicsWorld& p, int n, int firstRockStep = -1) {
  p.AttachCallbacks(false);
  b2World* w = p.world();
  double t = Seconds([&](int i) {
    if (firstRockStep >= 0) w->SetGravity(RockedGravity(firstRockStep + i));
    w->Step(0.02f, p.velocityIterations, p.positionIterations);
  }, n);
  p.AttachCallbacks(true);
  return t;
}

// Engine steps and bare steps of the same world in alternating blocks (which goes first
// alternates too, so neither always meets a warmer cache or a faster clock); the median block
// ratio counts.
double MovingRatio(Setup& s, int blocks, int stepsPerBlock, double* awakeShare) {
  engine::PhysicsWorld& p = s.board->engine().physics();
  std::vector<double> ratios;
  double awake = 0, bodies = 0;
  for (int b = 0; b < blocks; ++b) {
    Refill(s);
    auto engineBlock = [&] { return Seconds([&](int) { StepEngine(s); }, stepsPerBlock); };
    auto bareBlock = [&] {
      double t = BareSteps(p, stepsPerBlock, s.step);
      s.step += stepsPerBlock;
      StepEngine(s);  // brings the poses back and delivers what the bare steps left, untimed
      return t;
    };
    double engineTime = 0, rawTime = 0;
    if (b % 2 == 0) {
      engineTime = engineBlock();
      rawTime = bareBlock();
    } else {
      rawTime = bareBlock();
      engineTime = engineBlock();
    }
    awake += AwakeBodies(*p.world());
    bodies += static_cast<double>(s.board->Pieces().size());
    if (rawTime > 0) ratios.push_back(engineTime / rawTime);
  }
  if (awakeShare) *awakeShare = bodies > 0 ? awake / bodies : 0;
  return Median(ratios);
}

// The same, measured against a fresh bare copy of the world (its own allocator and tree): for
// comparison only, a fresh copy is a few percent slower than the world it copies.
double CopyRatio(Setup& s, int blocks, int stepsPerBlock) {
  const auto& p = s.board->engine().physics();
  std::vector<double> ratios;
  for (int b = 0; b < blocks; ++b) {
    Refill(s);
    CopyToRaw(s);
    const int first = s.step;
    s.raw->SetGravity(RockedGravity(first));
    s.raw->Step(0.02f, p.velocityIterations, p.positionIterations);
    StepEngine(s);
    double engineTime = Seconds([&](int) { StepEngine(s); }, stepsPerBlock);
    double rawTime = Seconds([&](int i) {
      s.raw->SetGravity(RockedGravity(first + 1 + i));
      s.raw->Step(0.02f, p.velocityIterations, p.positionIterations);
    }, stepsPerBlock);
    if (rawTime > 0) ratios.push_back(engineTime / rawTime);
  }
  return Median(ratios);
}

// The ratio on a greedy bot's own game: every 60 frames of its play, 30 engine fixed steps and 30
// bare steps of the same world, in turn. States where nothing moves (a sleeping board costs both
// next to nothing) are left out; the median of the rest counts.
double BotGameRatio(int* statesUsed) {
  zumbly::testing::InGameFixture game(3);
  zumbly::AutoplayBot bot(true, game.gm, &game.finger);
  engine::Engine& e = game.engine;
  engine::PhysicsWorld& p = e.physics();
  std::vector<double> ratios;
  bool ended = false;
  game.gm->OnGameEnded().AddLambda([&ended] { ended = true; });
  for (int frame = 1; frame < 60 * 600 && !ended; ++frame) {
    bot.BeforeFrame(1.0f / 60.0f);
    e.Frame(1.0f / 60.0f);
    if (frame % 60 != 0 || AwakeBodies(*p.world()) == 0) continue;
    constexpr int kSteps = 30;
    double engineTime = 0, rawTime = 0;
    if (ratios.size() % 2 == 0) {
      engineTime = Seconds([&](int) { e.FixedStep(); }, kSteps);
      rawTime = BareSteps(p, kSteps);
    } else {
      rawTime = BareSteps(p, kSteps);
      engineTime = Seconds([&](int) { e.FixedStep(); }, kSteps);
    }
    if (rawTime > 0) ratios.push_back(engineTime / rawTime);
  }
  if (statesUsed) *statesUsed = static_cast<int>(ratios.size());
  return Median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : {20, 40, 80}) {
    benchmark::RegisterBenchmark("BM_EngineFixedStep", BM_EngineFixedStep)->Arg(n)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_EngineFrame", BM_EngineFrame)->Arg(n)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_RawBox2DStep", BM_RawBox2DStep)->Arg(n)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::fflush(stdout);

  Setup& s = Current(80);
  double awakeShare = 0;
  double ratio = MovingRatio(s, 41, 200, &awakeShare);
  std::printf("pieces on the moving board: %zu, awake share %.2f\n", s.board->Pieces().size(), awakeShare);
  std::printf("engine/raw step ratio, 80 moving pieces, against a fresh bare copy of the world: %.2f\n",
              CopyRatio(s, 21, 200));
  std::printf("engine/raw step ratio, 80 moving pieces: %.2f\n", ratio);
  int states = 0;
  double botRatio = BotGameRatio(&states);
  std::printf("engine/raw step ratio, greedy bot game states (%d states): %.2f\n", states, botRatio);
  std::fflush(stdout);
  // The board goes before main returns, while the process-wide state it resets still exists.
  s.raw.reset();
  s.board.reset();
  return 0;
}
