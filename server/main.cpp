// zumbly-server: the game's online services (sign-in, names, boards checked by replaying every
// game, cloud slots, the daily challenge) over HTTP/JSON.
//
//   zumbly-server --data DIR [--port P] [--host H] [--store redis://HOST:PORT] [options]
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service.h"
#include "store.h"
#include "verify_pool.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: zumbly-server --data DIR [--port P] [--host H] [--store sqlite|redis://HOST:PORT]\n"
    "         [--verifiers N] [--verify-queue N] [--verify-timeout S] [--threads N]\n"
    "         [--rate R] [--burst B] [--signin-rate R] [--signin-burst B] [--read-rate R] [--read-burst B]\n"
    "         [--submit-rate R] [--submit-burst B]\n"
    "  --data DIR        the folder of the SQLite store (scores.db); needed unless --store is Redis\n"
    "  --port P          the port to listen on (8080; 0 picks a free one, printed at start)\n"
    "  --host H          the address to listen on (127.0.0.1)\n"
    "  --store S         sqlite (the default) or redis://HOST:PORT, shared by any number of servers\n"
    "  --verifiers N     replay worker processes (2)\n"
    "  --verify-queue N  submissions that may wait for a worker before more are turned away (16)\n"
    "  --verify-timeout S  seconds one replay may take (60)\n"
    "  --threads N       request threads (64)\n"
    "  --rate R, --burst B           per-token limit of signed-in calls (20 a second, bursts of 60)\n"
    "  --signin-rate R, --signin-burst B  per-address limit of sign-ins (5 a second, bursts of 30)\n"
    "  --read-rate R, --read-burst B      per-address limit of calls without a token (0: none)\n"
    "  --submit-rate R, --submit-burst B  per-token limit of score submissions, on top of --rate\n"
    "                                     (one every 5 seconds, bursts of 10)\n"
    "With the Redis store the limits hold across every server process on that Redis.\n"
    "The daily challenge's seeds come from the secret in ZUMBLY_CHALLENGE_SECRET, else from one\n"
    "made at the store's first start and kept in it.\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "zumbly-server: %s\n%s", why.c_str(), kUsage);
  return 2;
}

template <typename T>
bool Number(const std::string& s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(out)) return false;  // "inf" and "nan" are no rate
  }
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

std::string SelfPath(const char* argv0) {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : p.string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--verify-worker") return zserver::RunVerifyWorker();

  std::string dataDir, host = "127.0.0.1", storeName = "sqlite";
  int port = 8080, verifiers = 2, queue = 16, timeout = 60, threads = 64;
  zserver::ServiceOptions so;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= args.size()) return Usage(a + " needs a value (or is not an option)");
    const std::string& v = args[++i];
    bool ok = true;
    if (a == "--data") dataDir = v;
    else if (a == "--host") host = v;
    else if (a == "--store") storeName = v;
    else if (a == "--port") ok = Number(v, port) && port >= 0 && port <= 65535;
    else if (a == "--verifiers") ok = Number(v, verifiers) && verifiers >= 1 && verifiers <= 256;
    else if (a == "--verify-queue") ok = Number(v, queue) && queue >= 0;
    else if (a == "--verify-timeout") ok = Number(v, timeout) && timeout >= 1;
    else if (a == "--threads") ok = Number(v, threads) && threads >= 4 && threads <= 4096;
    else if (a == "--rate") ok = Number(v, so.tokenRate) && so.tokenRate >= 0;
    else if (a == "--burst") ok = Number(v, so.tokenBurst) && so.tokenBurst >= 1;
    else if (a == "--signin-rate") ok = Number(v, so.signinRate) && so.signinRate >= 0;
    else if (a == "--signin-burst") ok = Number(v, so.signinBurst) && so.signinBurst >= 1;
    else if (a == "--read-rate") ok = Number(v, so.readRate) && so.readRate >= 0;
    else if (a == "--read-burst") ok = Number(v, so.readBurst) && so.readBurst >= 0;
    else if (a == "--submit-rate") ok = Number(v, so.submitRate) && so.submitRate >= 0;
    else if (a == "--submit-burst") ok = Number(v, so.submitBurst) && so.submitBurst >= 1;
    else return Usage("unknown option " + a);
    if (!ok) return Usage("bad value for " + a + ": " + v);
  }
  if (so.readRate > 0 && so.readBurst < 1) so.readBurst = std::max(1.0, so.readRate * 2);
  const bool redis = storeName.rfind("redis://", 0) == 0;
  if (!redis && storeName != "sqlite") return Usage("--store is sqlite or redis://HOST:PORT");
  if (!redis && dataDir.empty()) return Usage("--data DIR is needed for the SQLite store");

  // Signals are taken by one thread below; the others (request threads, their children) never
  // see them. A worker that goes away must not end the server through a broken pipe.
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::unique_ptr<zserver::Store> store;
  try {
    if (redis) {
      store = zserver::OpenRedisStore(storeName);
    } else {
      std::error_code ec;
      fs::create_directories(dataDir, ec);
      store = zserver::OpenSqliteStore((fs::path(dataDir) / "scores.db").string());
    }
    if (const char* secret = std::getenv("ZUMBLY_CHALLENGE_SECRET"); secret && *secret) so.challengeSecret = secret;
    else so.challengeSecret = store->StoredOnce("challenge_secret", zserver::RandomHex(32));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zumbly-server: cannot open the store: %s\n", e.what());
    return 1;
  }

  zserver::VerifyPool pool(SelfPath(argv[0]), verifiers, queue, timeout);
  zserver::Service service(*store, pool, so);
  httplib::Server server;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server.set_payload_max_length(256 * 1024);
  // An answer goes out in more than one write; without this, Nagle's algorithm holds the last
  // one back until the client's delayed acknowledgement, some 40 ms per request.
  server.set_tcp_nodelay(true);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(10, 0);
  service.Install(server);
  // The library's own socket options add SO_REUSEPORT, with which a second server on the same
  // port would start without a word and take half of the first one's connections. Only
  // SO_REUSEADDR, so that a restart can bind while old connections linger, and nothing of the
  // socket for the replay workers.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::fcntl(sock, F_SETFD, FD_CLOEXEC);
  });

  int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    std::fprintf(stderr, "zumbly-server: cannot listen on %s port %d\n", host.c_str(), port);
    return 1;
  }
  std::thread stopper([&server, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
  });
  stopper.detach();
  std::printf("zumbly-server: listening on http://%s:%d (%s store)\n", host.c_str(), bound, redis ? "Redis" : "SQLite");
  std::fflush(stdout);
  server.listen_after_bind();
  std::printf("zumbly-server: stopped\n");
  return 0;
}
