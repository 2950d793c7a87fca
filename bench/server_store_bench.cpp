// The score server's SQLite store at a million players on one board: what one top-ten request
// and one player-centred window (ten rows around a player in the middle of the board, with their
// ranks) cost the store. The board is filled straight into the file in one transaction (a
// million synced submissions would take hours), with the store's own schema and rank tallies.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <random>

#include "server_harness.h"
#include "store.h"

namespace {

constexpr int kPlayers = 1000000;
std::unique_ptr<zharness::TempDir> g_dir;
std::unique_ptr<zserver::Store> g_store;
double g_topUs = 0, g_windowUs = 0;

std::string Id(int i) { return fmt::format("{:08x}{:024x}", static_cast<uint32_t>(i * 2654435761u), i); }

bool Fill(const std::string& file) {
  zserver::OpenSqliteStore(file);  // the schema
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  // Filling needs no crash safety: a broken fill is made again.
  sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA cache_size=-262144; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* e = nullptr;
  sqlite3_stmt* p = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO entries(cycle, period, player, score, neg, at) VALUES('alltime', 0, ?1, ?2, ?3, ?4)", -1, &e, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO players(id, device, name, created) VALUES(?1, ?2, ?3, 0)", -1, &p, nullptr);
  std::mt19937 rng(3);
  for (int i = 0; i < kPlayers; ++i) {
    const std::string id = Id(i), device = "d" + id, name = "Player " + std::to_string(i);
    const int64_t score = static_cast<int64_t>(rng() % 4000);  // many ties, as real boards have
    sqlite3_bind_text(e, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(e, 2, score);
    sqlite3_bind_int64(e, 3, -score);
    sqlite3_bind_int64(e, 4, 1767000000000 + i);
    sqlite3_step(e);
    sqlite3_reset(e);
    sqlite3_bind_text(p, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(p, 2, device.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(p, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(p);
    sqlite3_reset(p);
  }
  sqlite3_finalize(e);
  sqlite3_finalize(p);
  for (int level = 0; level < 6; ++level) {
    std::string sql = fmt::format(
        "INSERT INTO tally(cycle, period, level, slot, n) SELECT cycle, period, {0}, score >> {1}, count(*) FROM entries"
        " GROUP BY cycle, period, score >> {1}",
        level, level * 6);
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  }
  bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

void BM_TopTenAtAMillion(benchmark::State& state) {
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(g_store->Top({"alltime", 0}, 10));
  g_topUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
            static_cast<double>(state.iterations());
}

void BM_WindowAtAMillion(benchmark::State& state) {
  std::mt19937 rng(9);
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Players from the whole board, the crowded middle most of all.
    zserver::BoardPage page = g_store->Around({"alltime", 0}, Id(static_cast<int>(rng() % kPlayers)), 10);
    if (page.rows.size() != 10) state.SkipWithError("a window came back short");
    benchmark::DoNotOptimize(page);
  }
  g_windowUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
               static_cast<double>(state.iterations());
}

BENCHMARK(BM_TopTenAtAMillion)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WindowAtAMillion)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_dir = std::make_unique<zharness::TempDir>("store_bench");
  const std::string file = (g_dir->path / "scores.db").string();
  std::fprintf(stderr, "filling a board of %d players...\n", kPlayers);
  if (!Fill(file)) {
    std::fprintf(stderr, "store bench: the board could not be filled\n");
    return 1;
  }
  g_store = zserver::OpenSqliteStore(file);
  if (g_store->Top({"alltime", 0}, 1).playerCount != kPlayers) {
    std::fprintf(stderr, "store bench: the board does not hold %d players\n", kPlayers);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("top ten of 10^6 scores, SQLite store, us: %.0f\n", g_topUs);
  std::printf("ten-row player-centred window of 10^6 scores, SQLite store, us: %.0f\n", g_windowUs);
  return 0;
}
