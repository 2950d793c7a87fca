// The score server under load, as players cause it: real zumbly-server processes on loopback,
// over the SQLite store and over a private redis-server.
//  - accepted submissions per second: clients send real recorded games (each one replayed by the
//    server before it answers 201), for fresh players, four at a time;
//  - top-ten reads per second: 64 clients, each on its own kept-alive connection, read the
//    all-time top ten of a board of 10 000 players, against one server and against two server
//    processes sharing one Redis (the clients split between them).
// What scale-out buys shows only where a server process is the bottleneck. So each server
// process gets a fixed, equal budget of one processor of its own; Redis and the clients get
// other processors, the same ones in both runs. The bench prints how busy each was, so a figure
// set by the clients or by Redis shows as such, and the load average of the machine.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/resource.h>
#include <unistd.h>
#include <fmt/format.h>
#include <sstream>
#include <thread>

#include "server_harness.h"
#include "store.h"

using namespace zharness;
using json = nlohmann::json;

namespace {

std::map<std::string, std::string> g_lines;  // what the bench prints at its end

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

struct ReadRun {
  double perSecond = 0;
  std::vector<double> serverBusy;  // processors' worth of time each server used
  double redisBusy = 0, clientBusy = 0;
};

double ClientCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads of the top ten by `clients` clients spread over `servers` for `seconds`; per second, and
// how busy each process was meanwhile.
ReadRun TopReads(const std::vector<const Server*>& servers, const Redis& redis, int clients, double seconds) {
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
  std::this_thread::sleep_for(std::chrono::duration<double>(0.5));  // every client connected
  std::vector<double> serverCpu;
  for (const Server* s : servers) serverCpu.push_back(CpuSeconds(s->Pid()));
  const double redisCpu = CpuSeconds(redis.Pid()), clientCpu = ClientCpuSeconds();
  int64_t start = reads.load();
  auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  int64_t done = reads.load() - start;
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ReadRun run;
  run.perSecond = done / s;
  for (size_t i = 0; i < servers.size(); ++i) run.serverBusy.push_back((CpuSeconds(servers[i]->Pid()) - serverCpu[i]) / s);
  run.redisBusy = (CpuSeconds(redis.Pid()) - redisCpu) / s;
  run.clientBusy = (ClientCpuSeconds() - clientCpu) / s;
  stop = true;
  for (auto& t : threads) t.join();
  if (failures.load() > 0) std::fprintf(stderr, "server bench: %lld reads failed\n", static_cast<long long>(failures.load()));
  return run;
}

std::string LoadAverage() {
  std::string text = ReadFile("/proc/loadavg");
  std::istringstream in(text);
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Where the read bench runs: server i on its own processor, Redis on another, the clients on the
// next few; the same places for one server and for two. Empty when the machine has too few.
// Where this process may ask for it, they also run ahead of every other process on those
// processors (real-time round-robin scheduling), so each server gets the whole of its processor:
// on a machine busy with other work a woken server otherwise waits its turn behind that work,
// and the figure measures the wait instead of the server. ZUMBLY_BENCH_REALTIME=0 turns that off.
struct Placement {
  std::vector<Pin> servers;
  Pin redis, clients;
  bool pinned = false, realtime = false;
};
constexpr size_t kClientCpus = 4;
Placement Place() {
  Placement p;
  std::vector<int> cpus = AllowedCpus();
  if (cpus.size() < 3 + 2) return p;
  const char* rt = std::getenv("ZUMBLY_BENCH_REALTIME");
  p.realtime = !(rt && std::string(rt) == "0") && PinThisThread(Pin{{}, true});
  PinThisThread(Pin{});
  p.pinned = true;
  p.servers = {{{cpus[0]}, p.realtime}, {{cpus[1]}, p.realtime}};
  p.redis = {{cpus[2]}, p.realtime};
  p.clients = {std::vector<int>(cpus.begin() + 3, cpus.begin() + static_cast<long>(std::min(cpus.size(), 3 + kClientCpus))),
               p.realtime};
  return p;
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
    else {
      double perSecond = Submissions(server, 32, 4);
      g_lines["accepted submissions per second, SQLite"] = fmt::format("{:.0f}", perSecond);
      state.counters["per_second"] = perSecond;
    }
  }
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
    else {
      double perSecond = Submissions(server, 32, 4);
      g_lines["accepted submissions per second, Redis"] = fmt::format("{:.0f}", perSecond);
      state.counters["per_second"] = perSecond;
    }
  }
}

// One server, then two, on the same Redis and board, in rounds: each round's two runs are a few
// seconds apart, so the ratio compares them under the same load of the machine. The medians of
// the rounds are printed.
constexpr int kRounds = 3;

void BM_TopTenReadsRedis(benchmark::State& state) {
  const std::string one = "top-ten reads per second, 64 clients, Redis";
  const std::string two = "top-ten reads per second, 64 clients, two servers on one Redis";
  const Placement place = Place();
  for (auto _ : state) {
    TempDir dir("bench_reads");
    Redis redis(dir.path, false, place.redis);  // reads do not wait on the disk; filling the board would
    if (!redis.Running()) {
      state.SkipWithError("no redis-server on this machine");
      continue;
    }
    Fill(redis.Url(), 10000);
    std::map<int, std::vector<ReadRun>> runs;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
      for (int servers : {1, 2}) {
        std::vector<std::unique_ptr<Server>> running;
        std::vector<const Server*> list;
        for (int i = 0; i < servers; ++i) {
          running.push_back(
              std::make_unique<Server>(Args({"--store", redis.Url()}), place.pinned ? place.servers[static_cast<size_t>(i)] : Pin{}));
          list.push_back(running.back().get());
        }
        // The clients' threads keep to their processors (and this thread goes back after).
        if (place.pinned && !PinThisThread(place.clients)) std::fprintf(stderr, "server bench: the clients could not be placed\n");
        runs[servers].push_back(TopReads(list, redis, 64, 3.0));
        if (place.pinned) PinThisThread(Pin{});
      }
      if (runs[1].back().perSecond > 0) ratios.push_back(runs[2].back().perSecond / runs[1].back().perSecond);
    }
    for (int servers : {1, 2}) {
      std::vector<ReadRun>& r = runs[servers];
      std::sort(r.begin(), r.end(), [](const ReadRun& a, const ReadRun& b) { return a.perSecond < b.perSecond; });
      const ReadRun& mid = r[r.size() / 2];
      const std::string& name = servers == 1 ? one : two;
      g_lines[name] = fmt::format("{:.0f}", mid.perSecond);
      std::string busy, all;
      double serverBusy = 0;
      for (size_t i = 0; i < mid.serverBusy.size(); ++i) {
        busy += fmt::format("server {} {:.2f}, ", i + 1, mid.serverBusy[i]);
        serverBusy += mid.serverBusy[i];
      }
      for (const ReadRun& x : r) all += fmt::format("{}{:.0f}", all.empty() ? "" : " ", x.perSecond);
      g_lines[name + " (processors busy, median run)"] =
          fmt::format("{}Redis {:.2f}, clients {:.2f} of {}", busy, mid.redisBusy, mid.clientBusy,
                      place.pinned ? std::to_string(place.clients.cpus.size()) : std::string("any"));
      // What one server processor-second serves: the same for one and two servers when scale-out
      // costs nothing, whatever share of its processor the machine gave each server.
      if (serverBusy > 0) g_lines[name + " (per server processor-second, median run)"] = fmt::format("{:.0f}", mid.perSecond / serverBusy);
      g_lines[name + " (every run)"] = all;
      state.counters[servers == 1 ? "one_server" : "two_servers"] = mid.perSecond;
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) {
      std::string each;
      for (double x : ratios) each += fmt::format(" {:.2f}", x);
      g_lines["top-ten reads, two servers on one Redis / one server"] =
          fmt::format("{:.2f} (median of {} rounds:{})", ratios[ratios.size() / 2], ratios.size(), each);
    }
    g_lines["top-ten reads, load average"] = LoadAverage();
  }
  g_lines["top-ten reads, placement"] =
      !place.pinned ? "this machine has too few processors to give each process its own"
                    : fmt::format("each server on a processor of its own, Redis on another, the clients on {}{}", place.clients.cpus.size(),
                                  place.realtime ? ", all ahead of other processes there"
                                                 : ", with ordinary scheduling (a busy machine delays them)");
}

BENCHMARK(BM_SubmissionsSqlite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubmissionsRedis)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TopTenReadsRedis)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  Games();  // recorded before any timing starts
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& [line, value] : g_lines) std::printf("%s: %s\n", line.c_str(), value.c_str());
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}
