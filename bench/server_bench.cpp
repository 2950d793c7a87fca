// The score server under load, as players cause it: real zumbly-server processes on loopback,
// over the SQLite store and over a private redis-server.
//  - accepted submissions per second: clients send real recorded games (each one replayed by the
//    server before it answers 201), for fresh players, four at a time;
//  - top-ten reads per second: 64 clients, each on its own kept-alive connection, read the
//    all-time top ten of a board of 10 000 players, against one server and against two server
//    processes sharing one Redis (the clients split between them).
#include <benchmark/benchmark.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "server_harness.h"
#include "store.h"

using namespace zharness;
using json = nlohmann::json;

namespace {

std::map<std::string, double> g_lines;

const std::vector<const Game*>& Games() {
  static std::vector<const Game*> games = [] {
    std::vector<const Game*> g;
    for (uint64_t seed : {1, 2, 3, 4}) g.push_back(&RecordedGame(seed));
    return g;
  }();
  return games;
}

// Submissions of `total` games by fresh players, `clients` at a time; accepted ones per second.
double Submissions(const Server& server, int total, int clients) {
  std::vector<Signed> players;
  httplib::Client c = server.Client();
  for (int i = 0; i < total; ++i) players.push_back(SignIn(c, "bench-player-" + std::to_string(i) + "-0123456789"));
  std::atomic<int> next{0}, accepted{0};
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t)
    threads.emplace_back([&] {
      httplib::Client cc = server.Client();
      for (int i; (i = next++) < total;) {
        const Game& g = *Games()[static_cast<size_t>(i) % Games().size()];
        Response r = CallJson(cc, "POST", "/v1/scores", json{{"score", g.score}, {"cycle", "alltime"}, {"replay", g.record}},
                              players[static_cast<size_t>(i)].token);
        if (r.status == 201) ++accepted;
        else std::fprintf(stderr, "server bench: a submission got %d %s\n", r.status, r.raw.c_str());
      }
    });
  for (auto& t : threads) t.join();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return accepted.load() / s;
}

// Reads of the top ten by `clients` clients spread over `servers` for `seconds`; per second.
double TopReads(const std::vector<const Server*>& servers, int clients, double seconds) {
  std::atomic<bool> stop{false};
  std::atomic<int64_t> reads{0}, failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t)
    threads.emplace_back([&, t] {
      httplib::Client c = servers[static_cast<size_t>(t) % servers.size()]->Client();  // Nagle off, as a game's client has it
      c.set_keep_alive(true);
      while (!stop.load(std::memory_order_relaxed)) {
        httplib::Result r = c.Get("/v1/boards/alltime/top?n=10");
        if (r && r->status == 200) ++reads;
        else ++failures;
      }
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(0.3));  // every client connected
  int64_t start = reads.load();
  auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  int64_t done = reads.load() - start;
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  stop = true;
  for (auto& t : threads) t.join();
  if (failures.load() > 0) std::fprintf(stderr, "server bench: %lld reads failed\n", static_cast<long long>(failures.load()));
  return done / s;
}

void Fill(const std::string& redisUrl, int players) {
  auto store = zserver::OpenRedisStore(redisUrl);
  for (int i = 0; i < players; ++i) {
    char id[33];
    std::snprintf(id, sizeof id, "%032x", i * 2654435761u);
    store->SignIn("bench-device-" + std::to_string(i), id, "Player " + std::to_string(i), "bench-token-" + std::to_string(i));
    store->AddScore({{"alltime", 0}}, id, (i * 7919) % 5000, 1767000000000 + i);
  }
}

const std::vector<std::string> kServerArgs = {"--threads", "80", "--signin-burst", "1000000", "--signin-rate", "1000000"};

std::vector<std::string> Args(std::vector<std::string> a) {
  a.insert(a.end(), kServerArgs.begin(), kServerArgs.end());
  return a;
}

void BM_SubmissionsSqlite(benchmark::State& state) {
  for (auto _ : state) {
    TempDir dir("bench_sqlite");
    Server server(Args({"--data", (dir.path / "data").string()}));
    if (!server.Running()) state.SkipWithError("the server did not start");
    else g_lines["accepted submissions per second, SQLite"] = Submissions(server, 32, 4);
  }
  state.counters["per_second"] = g_lines["accepted submissions per second, SQLite"];
}

void BM_SubmissionsRedis(benchmark::State& state) {
  for (auto _ : state) {
    TempDir dir("bench_redis");
    Redis redis(dir.path);
    if (!redis.Running()) {
      state.SkipWithError("no redis-server on this machine");
      continue;
    }
    Server server(Args({"--store", redis.Url()}));
    if (!server.Running()) state.SkipWithError("the server did not start");
    else g_lines["accepted submissions per second, Redis"] = Submissions(server, 32, 4);
  }
  state.counters["per_second"] = g_lines["accepted submissions per second, Redis"];
}

void BM_TopTenReadsRedis(benchmark::State& state) {
  const int servers = static_cast<int>(state.range(0));
  const std::string name = servers == 1 ? "top-ten reads per second, 64 clients, Redis"
                                        : "top-ten reads per second, 64 clients, two servers on one Redis";
  for (auto _ : state) {
    TempDir dir("bench_reads");
    Redis redis(dir.path, false);  // reads do not wait on the disk; filling the board would
    if (!redis.Running()) {
      state.SkipWithError("no redis-server on this machine");
      continue;
    }
    Fill(redis.Url(), 10000);
    std::vector<std::unique_ptr<Server>> running;
    std::vector<const Server*> list;
    for (int i = 0; i < servers; ++i) {
      running.push_back(std::make_unique<Server>(Args({"--store", redis.Url()})));
      list.push_back(running.back().get());
    }
    g_lines[name] = TopReads(list, 64, 3.0);
  }
  state.counters["per_second"] = g_lines[name];
}

BENCHMARK(BM_SubmissionsSqlite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubmissionsRedis)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TopTenReadsRedis)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  Games();  // recorded before any timing starts
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& [line, value] : g_lines) std::printf("%s: %.0f\n", line.c_str(), value);
  return 0;
}
