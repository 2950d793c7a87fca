// What the engine costs on top of Box2D. A settled board of real pieces is stepped through the
// engine, and the same bodies (same circles, poses, walls and floor, same world settings) are
// stepped in a bare b2World built beside it. The closing lines give the ratio at 80 pieces and
// the heap allocations of a steady-state frame, which should be none.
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

#include "support/board_fixture.h"

// ------------------------------------------------------------------ counting allocator

namespace {
std::atomic<uint64_t> g_allocations{0};

void* CountedAlloc(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// ------------------------------------------------------------------ the boards

namespace {

using zumbly::FruitKind;
using zumbly::testing::BoardFixture;
using zumbly::testing::BoardOptions;

constexpr int kSteadyFrames = 600;

int AwakeBodies(b2World& w) {
  int n = 0;
  for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) n += b->IsEnabled() && b->GetType() == b2_dynamicBody && b->IsAwake();
  return n;
}

// A bare Box2D world holding copies of every enabled body and fixture of the engine's world.
std::unique_ptr<b2World> CopyWorld(b2World& from, bool& settled) {
  auto to = std::make_unique<b2World>(from.GetGravity());
  to->SetAllowSleeping(from.GetAllowSleeping());
  to->SetWarmStarting(from.GetWarmStarting());
  to->SetContinuousPhysics(from.GetContinuousPhysics());
  to->SetSubStepping(from.GetSubStepping());
  for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) {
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
    def.awake = true;  // settles again on its own below, with contacts of its own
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
  for (int i = 0; i < 1000 && !settled; ++i) {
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

struct Setup {
  int pieces = 0;
  std::unique_ptr<BoardFixture> board;
  std::unique_ptr<b2World> raw;
};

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
  bool rawSettled = false;
  s.raw = CopyWorld(*s.board->engine().physics().world(), rawSettled);
  if (!rawSettled) std::fprintf(stderr, "board of %d: the bare world does not sleep\n", pieces);
  return s;
}

// The engine's fixed step: FixedUpdate, poses to and from the bodies, the Box2D step, contacts.
void BM_EngineFixedStep(benchmark::State& state) {
  Setup& s = Current(static_cast<int>(state.range(0)));
  engine::Engine& e = s.board->engine();
  for (auto _ : state) e.FixedStep();
  state.counters["pieces"] = static_cast<double>(s.board->Pieces().size());
  state.counters["awake"] = static_cast<double>(AwakeBodies(*e.physics().world()));
}

// A whole frame holding one fixed step: the above plus every piece's frame update.
void BM_EngineFrame(benchmark::State& state) {
  Setup& s = Current(static_cast<int>(state.range(0)));
  engine::Engine& e = s.board->engine();
  for (auto _ : state) e.FixedSteps(1);
  state.counters["pieces"] = static_cast<double>(s.board->Pieces().size());
  state.counters["awake"] = static_cast<double>(AwakeBodies(*e.physics().world()));
}

void BM_RawBox2DStep(benchmark::State& state) {
  Setup& s = Current(static_cast<int>(state.range(0)));
  const auto& p = s.board->engine().physics();
  for (auto _ : state) s.raw->Step(0.02f, p.velocityIterations, p.positionIterations);
  state.counters["bodies"] = static_cast<double>(s.raw->GetBodyCount());
  state.counters["awake"] = static_cast<double>(AwakeBodies(*s.raw));
}

// The ratio itself: engine steps and bare steps timed in alternating short blocks, so a change of
// machine load between the two benchmarks above cannot tilt it; the median block ratio counts.
double InterleavedRatio(Setup& s, int blocks = 41, int stepsPerBlock = 2000) {
  engine::Engine& e = s.board->engine();
  const auto& p = e.physics();
  auto time = [](auto&& step, int n) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  std::vector<double> ratios;
  for (int b = 0; b < blocks; ++b) {
    double engineTime = time([&] { e.FixedStep(); }, stepsPerBlock);
    double rawTime = time([&] { s.raw->Step(0.02f, p.velocityIterations, p.positionIterations); }, stepsPerBlock);
    if (rawTime > 0) ratios.push_back(engineTime / rawTime);
  }
  if (ratios.empty()) return 0;
  std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 2), ratios.end());
  return ratios[ratios.size() / 2];
}

// Keeps the median per-iteration real time of each benchmark, for the table's own ratio.
class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  for (int n : {20, 40, 80}) {
    benchmark::RegisterBenchmark("BM_EngineFixedStep", BM_EngineFixedStep)->Arg(n)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_EngineFrame", BM_EngineFrame)->Arg(n)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_RawBox2DStep", BM_RawBox2DStep)->Arg(n)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CapturingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fflush(stdout);

  Setup& s = Current(80);
  engine::Engine& e = s.board->engine();
  e.FixedSteps(kSteadyFrames);  // any first-use growth happens here, not in the count
  uint64_t before = g_allocations.load();
  e.FixedSteps(kSteadyFrames);
  uint64_t count = g_allocations.load() - before;

  double engineTime = reporter.times.count("BM_EngineFixedStep/80") ? reporter.times["BM_EngineFixedStep/80"] : 0;
  double rawTime = reporter.times.count("BM_RawBox2DStep/80") ? reporter.times["BM_RawBox2DStep/80"] : 0;
  double tableRatio = rawTime > 0 ? engineTime / rawTime : 0;
  std::printf("engine/raw step ratio at 80 pieces from the table's medians: %.2f\n", tableRatio);
  double ratio = InterleavedRatio(s);
  double frameTime = reporter.times.count("BM_EngineFrame/80") ? reporter.times["BM_EngineFrame/80"] : 0;
  std::printf("engine frame (one fixed step and the pieces' frame updates)/raw step ratio at 80 pieces: %.2f\n",
              rawTime > 0 ? frameTime / rawTime : 0);
  std::printf("engine/raw step ratio at 80 pieces: %.2f\n", ratio);
  double perFrame = static_cast<double>(count) / kSteadyFrames;
  if (count % kSteadyFrames == 0) std::printf("heap allocations per steady-state frame: %llu\n",
                                              static_cast<unsigned long long>(count / kSteadyFrames));
  else std::printf("heap allocations per steady-state frame: %.2f\n", perFrame);
  return 0;
}
