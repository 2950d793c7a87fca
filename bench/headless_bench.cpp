// How fast the headless game plays: simulated seconds of play per wall second, one core, whole
// games by the greedy bot.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>

#include "content/headless_game.h"

namespace {
double g_ratio = 0;

void BM_HeadlessGreedyGame(benchmark::State& state) {
  double sim = 0, wall = 0;
  for (auto _ : state) {
    zumbly::HeadlessOptions o;
    o.seed = 1;
    o.bot = "greedy";
    std::ostringstream out;
    zumbly::HeadlessResult r = zumbly::RunHeadless(o, out);
    sim += r.simSeconds;
    wall += r.wallSeconds;
    benchmark::DoNotOptimize(r.lastScore);
  }
  g_ratio = wall > 0 ? sim / wall : 0;
  state.counters["sim_over_wall"] = g_ratio;
}
BENCHMARK(BM_HeadlessGreedyGame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("simulated/wall time ratio, greedy bot, seed 1: %.0f\n", g_ratio);
  return 0;
}
