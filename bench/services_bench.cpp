// The local game services answering the ranking screen's requests on a board of a million
// players' scores, all reached today: the daily top ten, and the three rows round the signed-in
// player, as the facade asks for them every refresh. Players sit at every height of the board,
// the top and the very bottom included.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/log.h"
#include "services/local_platform.h"

namespace {
namespace fs = std::filesystem;
using zumbly::LeaderboardData;
using zumbly::LeaderboardPosition;
using zumbly::LeaderboardUpdateCycle;
using zumbly::LocalPlatform;

constexpr int kScores = 1000000;
constexpr int kPlayers = 64;  // signed in, spread over the board
double g_topMs = 0, g_centredMs = 0;

struct Board {
  fs::path dir;
  std::vector<std::unique_ptr<LocalPlatform>> players;

  Board() {
    dir = fs::temp_directory_path() / ("zumbly_services_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int64_t dayStart = now - now % 86400000;
    auto clock = [now] { return now; };
    // Game scores: most a few hundred to a few thousand, a long tail of great games, many ties.
    std::mt19937_64 rng(7);
    std::lognormal_distribution<double> score(7.0, 0.6);
    std::vector<LocalPlatform::ImportedScore> rows;
    rows.reserve(kScores);
    for (int i = 0; i < kScores; ++i)
      rows.push_back({"bench" + std::to_string(i), static_cast<int64_t>(score(rng)), dayStart + static_cast<int64_t>(rng() % std::max<int64_t>(1, now - dayStart))});
    auto start = std::chrono::steady_clock::now();
    LocalPlatform::Open({dir / LocalPlatform::kFileName, {}, clock})->Import(rows);
    std::fprintf(stderr, "filled %d scores in %.1f s\n", kScores,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Signed-in players with scores from the best to the worst of the board.
    std::vector<std::pair<int64_t, int>> byScore;
    for (int i = 0; i < kScores; ++i) byScore.emplace_back(-rows[i].score, i);
    std::sort(byScore.begin(), byScore.end());
    for (int k = 0; k < kPlayers; ++k) {
      size_t at = static_cast<size_t>(k) * (kScores - 1) / (kPlayers - 1);
      std::string name = "player " + rows[static_cast<size_t>(byScore[at].second)].playerId;  // the imported players' names
      auto p = LocalPlatform::Open({dir / LocalPlatform::kFileName, name, clock});
      p->Login(nullptr);
      players.push_back(std::move(p));
    }
  }
  ~Board() {
    players.clear();
    fs::remove_all(dir);
  }
};

Board& Shared() {
  static Board b;
  return b;
}

void Query(benchmark::State& state, int rows, LeaderboardPosition position) {
  Board& b = Shared();
  size_t k = 0, answered = 0;
  for (auto _ : state) {
    LocalPlatform& p = *b.players[k++ % b.players.size()];
    p.LoadLeaderboard(LocalPlatform::kScoreLeaderboardId, rows, position, LeaderboardUpdateCycle::Daily,
                      [&](bool ok, const LeaderboardData& d) {
                        answered += ok && !d.Scores.empty();
                        benchmark::DoNotOptimize(d.Scores.data());
                      });
  }
  if (answered != static_cast<size_t>(state.iterations())) state.SkipWithError("a request went unanswered");
}

void BM_TopTen(benchmark::State& state) { Query(state, 10, LeaderboardPosition::TopScores); }
void BM_PlayerCentred(benchmark::State& state) { Query(state, 3, LeaderboardPosition::PlayerCentered); }
BENCHMARK(BM_TopTen)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PlayerCentred)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Reads the real time per iteration from the reports, in milliseconds.
class Collect : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      double ms = r.GetAdjustedRealTime() / 1000.0;  // the benchmarks report microseconds
      if (r.benchmark_name().find("BM_TopTen") == 0) g_topMs = ms;
      if (r.benchmark_name().find("BM_PlayerCentred") == 0) g_centredMs = ms;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetKeepInfo(false);
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("ms per top-ten query, 10^6 scores: %.4f\n", g_topMs);
  std::printf("ms per player-centred query, 10^6 scores: %.4f\n", g_centredMs);
  return 0;
}
