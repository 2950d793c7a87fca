// What the score server pays to check one submission: a recorded game of the greedy bot played
// back headless from its record (the work of one replay worker for one POST /v1/scores), in a
// process that replays one record after another as a worker does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content/replay_verify.h"

namespace fs = std::filesystem;

namespace {
std::vector<zumbly::ReplayRecord> g_records;
double g_msPerGame = 0;

// Games recorded by the game itself, as a player's client records them.
bool Record() {
  const fs::path dir = fs::temp_directory_path() / ("zumbly_replay_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (int seed : {1, 2, 3, 4}) {
    const fs::path rec = dir / ("game" + std::to_string(seed) + ".zrec");
    std::string cmd = std::string(ZUMBLY_BINARY) + " --headless --games 1 --bot greedy --seed " + std::to_string(seed) +
                      " --record " + rec.string() + " >/dev/null 2>&1";
    zumbly::ReplayRecord r;
    std::string why;
    if (std::system(cmd.c_str()) != 0 || !zumbly::LoadReplay(rec.string(), &r, &why)) {
      std::fprintf(stderr, "replay bench: no record of seed %d: %s\n", seed, why.c_str());
      return false;
    }
    g_records.push_back(std::move(r));
  }
  fs::remove_all(dir);
  return true;
}

void BM_ReplayVerificationGreedy(benchmark::State& state) {
  double seconds = 0;
  int64_t games = 0;
  for (auto _ : state) {
    for (const zumbly::ReplayRecord& r : g_records) {
      auto t0 = std::chrono::steady_clock::now();
      zumbly::ReplayOutcome o = zumbly::PlayReplay(r);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (o.status != zumbly::ReplayOutcome::Status::Played) state.SkipWithError(o.error.c_str());
      benchmark::DoNotOptimize(o.score);
      ++games;
    }
  }
  g_msPerGame = games ? seconds * 1000.0 / static_cast<double>(games) : 0;
  state.counters["ms_per_game"] = g_msPerGame;
}
BENCHMARK(BM_ReplayVerificationGreedy)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

int main(int argc, char** argv) {
  if (!Record()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("replay verification ms per game, greedy bot: %.1f\n", g_msPerGame);
  return 0;
}
