// What the score server pays to check one submission: the record of a greedy bot's game, as the
// client sends it, read, checked and played back headless to its score (the work of one replay
// worker for one POST /v1/scores), in a process that replays one record after another as a
// worker does. The records are every game of runs of several games, as a player's client makes
// them, so a later game of a run costs what it costs the server.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/replay_verify.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> g_records;  // the records' bytes
double g_msPerGame = 0;

// Games recorded by the game itself, as a player's client records them: runs of three games.
bool Record() {
  const fs::path dir = fs::temp_directory_path() / ("zumbly_replay_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  constexpr int kGames = 3;
  for (int seed : {1, 2}) {
    const fs::path rec = dir / ("run" + std::to_string(seed) + ".zrec");
    std::string cmd = std::string(ZUMBLY_BINARY) + " --headless --games " + std::to_string(kGames) +
                      " --bot greedy --seed " + std::to_string(seed) + " --record " + rec.string() + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "replay bench: the run of seed %d failed\n", seed);
      return false;
    }
    for (int game = 1; game <= kGames; ++game) {
      const fs::path file = game == 1 ? rec : fs::path(rec.string() + "." + std::to_string(game));
      std::ifstream f(file, std::ios::binary);
      std::ostringstream bytes;
      bytes << f.rdbuf();
      if (!f || bytes.str().empty()) {
        std::fprintf(stderr, "replay bench: no record of game %d of seed %d\n", game, seed);
        return false;
      }
      g_records.push_back(bytes.str());
    }
  }
  fs::remove_all(dir);
  return true;
}

void BM_ReplayVerificationGreedy(benchmark::State& state) {
  double seconds = 0;
  int64_t games = 0;
  for (auto _ : state) {
    for (const std::string& bytes : g_records) {
      auto t0 = std::chrono::steady_clock::now();
      zumbly::ReplayOutcome o = zumbly::PlayReplayText(bytes);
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
