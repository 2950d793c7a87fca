/*
 * Starts the game, the server and Redis as real child processes and gives tests HTTP calls and
 * recorded games to use against them. Spawn sends a child's output to files, and the constructors
 * poll until the child answers or exits. Redis gets its port from FreePort, while a server picks
 * its own and the harness reads it from the printed text. A pid of -1 means there is no process to
 * signal, so a child already reaped must be forgotten at once. Recorded games come from a headless
 * run whose printed scores are paired with the record files it leaves.
 */
#include "server_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zharness {

namespace {

// Returns the child's pid, or -1 when the fork fails. A program that cannot be executed shows up
// only later, as a child that exited with 127.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err, const Pin& pin = {}) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // Done before the exec, which keeps processor affinity and scheduling, so the new program runs
    // pinned from its first instruction.
    if (!pin.cpus.empty() || pin.realtime) PinThisThread(pin);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int n = ::open("/dev/null", O_RDONLY);
    ::dup2(n, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::close_range(3, ~0U, 0);
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    ::execvp(a[0], a.data());
    ::_exit(127);
  }
  return pid;
}

// Polls without blocking. A true result has also reaped the child, so the caller must drop the
// pid: the kernel may give it to another process.
bool Exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

int Stop(pid_t pid, int sig) {
  // To kill(), 0 means the whole process group and -1 every process it may signal, so neither may
  // get through. Otherwise this blocks until the child ends; one ended by SIGKILL gives 128 + 9 =
  // 137.
  if (pid <= 0) return -1;
  ::kill(pid, sig);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string TempRoot() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

}  // namespace

TempDir::TempDir(const std::string& name) {
  // The pid keeps test programs running side by side apart. Within one program, two live folders
  // of the same name would be one path, and the second would empty the first.
  path = fs::path(TempRoot()) / ("zumbly_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(path);
  fs::create_directories(path);
}
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// The kernel picks the port, but it is free again once the socket closes, so another process can
// take it before the caller does. Gives -1 on failure.
int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// A file that cannot be opened reads as an empty string, not an error; callers that poll or check
// for a missing record rely on this.
std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> out;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return out;
  for (int i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &set)) out.push_back(i);
  return out;
}

// The processors the program was given when it started, for Pin{} to go back to.
const std::vector<int> kStartCpus = AllowedCpus();

bool PinThisThread(const Pin& pin) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : pin.cpus.empty() ? kStartCpus : pin.cpus) CPU_SET(c, &set);
  bool ok = ::sched_setaffinity(0, sizeof set, &set) == 0;
  sched_param param{};
  param.sched_priority = pin.realtime ? 10 : 0;
  // The call stands before `&& ok` so that scheduling is set even when the affinity was refused.
  ok = ::sched_setscheduler(0, pin.realtime ? SCHED_RR : SCHED_OTHER, &param) == 0 && ok;
  return ok;
}

double CpuSeconds(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name sits in parentheses and may itself hold spaces or ')', so fields are counted
  // from the last one. Skipping ") " makes the state field 0 and the two times 11 and 12; 250
  // ticks at 100 a second give 2.5.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  long ticks = 0;
  for (int i = 0; i < 13 && in >> field; ++i)
    if (i >= 11) ticks += std::atol(field.c_str());  // utime and stime
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool Redis::Available() { return std::system("command -v redis-server >/dev/null 2>&1") == 0; }

Redis::Redis(const fs::path& dir, bool syncEveryWrite, const Pin& pin) {
  if (!Available()) return;
  // Another process may grab the port between FreePort and the bind, so a failed start is tried
  // again on a new one.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    port_ = FreePort();
    pid_t pid = Spawn({"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir", dir.string(),
                       "--save", "", "--appendonly", "yes", "--appendfsync", syncEveryWrite ? "always" : "everysec", "--daemonize", "no",
                       "--protected-mode", "yes", "--loglevel", "warning"},
                      dir / "redis.out", dir / "redis.err", pin);
    // A deadline, not a count of short sleeps: a loaded two-core machine under the sanitizers can
    // take seconds to start a process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // Catches a Redis that gave up, so the next attempt starts at once instead of after the full
      // deadline.
      if (Exited(pid)) {
        pid = -1;
        break;
      }
      int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(port_));
      bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(s);
      if (up) {
        pid_ = pid;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still alive but never reachable: it is ended here so that no stray process outlives the
    // attempt. One that exited was reaped above and has pid -1.
    if (pid_ < 0 && pid > 0) Stop(pid, SIGKILL);
  }
}

Redis::~Redis() { Stop(pid_, SIGTERM); }

Server::Server(std::vector<std::string> args, const Pin& pin) {
  static int serial = 0;
  const fs::path base = fs::path(TempRoot()) / ("zumbly_server_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
  const fs::path out = base.string() + ".out";
  err_ = base.string() + ".err";
  std::vector<std::string> argv{ZUMBLY_SERVER_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("--port");
  argv.push_back("0");
  pid_ = Spawn(argv, out, err_, pin);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (port_ == 0 && std::chrono::steady_clock::now() < deadline) {
    std::string text = ReadFile(out);
    size_t at = text.find("127.0.0.1:");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      port_ = std::atoi(text.c_str() + at + 10);
      break;
    }
    if (Exited(pid_)) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::error_code ec;
  fs::remove(out, ec);
}

Server::~Server() {
  Kill(SIGTERM);
  std::error_code ec;
  fs::remove(err_, ec);
}

int Server::Kill(int sig) {
  int status = Stop(pid_, sig);
  // Forgetting the pid makes a later Kill, including the destructor's, do nothing and return -1.
  pid_ = -1;
  port_ = 0;
  return status;
}

std::string Server::Log() const { return ReadFile(err_); }

httplib::Client Server::Client() const {
  httplib::Client c("127.0.0.1", port_);
  c.set_connection_timeout(5, 0);
  c.set_read_timeout(60, 0);
  c.set_tcp_nodelay(true);
  return c;
}

Response Call(httplib::Client& c, const std::string& method, const std::string& path, const std::string& body,
              const std::string& token) {
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  Response out;
  httplib::Result r = method == "GET"    ? c.Get(path, h)
                      : method == "POST" ? c.Post(path, h, body, "application/json")
                      : method == "PUT"  ? c.Put(path, h, body, "application/json")
                                         : c.Delete(path, h);
  // No answer at all leaves status at -1, which tells a dead server from an HTTP error.
  if (!r) return out;
  out.status = r->status;
  out.raw = r->body;
  out.retryAfter = r->get_header_value("Retry-After");
  // With exceptions off, a body that is not JSON becomes a discarded value; `raw` still holds the
  // text.
  out.body = nlohmann::json::parse(r->body, nullptr, false);
  return out;
}

Signed SignIn(httplib::Client& c, const std::string& deviceKey) {
  Response r = CallJson(c, "POST", "/v1/signin", nlohmann::json{{"device_key", deviceKey}});
  if (r.status != 200) throw std::runtime_error("sign-in failed: " + r.raw);
  return {r.body["player_id"], r.body["token"]};
}

const Game& RecordedGame(uint64_t seed) {
  static std::mutex mutex;
  static std::map<uint64_t, Game> games;
  // Held while a game is being recorded, so threads asking for the same seed run it once.
  // References handed out stay valid, as a map never moves its entries.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = games.find(seed);
  if (it != games.end()) return it->second;
  return games.emplace(seed, std::move(RecordedRun(seed, 1, {}).front())).first->second;
}

std::vector<Game> RecordedRun(uint64_t seed, int games, const fs::path& dataDir) {
  TempDir dir("run_" + std::to_string(seed));
  const fs::path rec = dir.path / "game.zrec";
  std::string cmd = std::string(ZUMBLY_BINARY) + " --headless --games " + std::to_string(games) + " --bot greedy --seed " +
                    std::to_string(seed) + " --record " + rec.string() +
                    (dataDir.empty() ? std::string() : " --data-dir " + dataDir.string()) + " 2>/dev/null";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run the game");
  std::string out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  std::vector<Game> run;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || j.value("event", "") != "game_over") continue;
    Game g;
    g.score = j["score"];
    const size_t n = run.size() + 1;
    // The first game's record has the plain name, later ones a number: the second is
    // "game.zrec.2". They must be read before `dir` goes.
    g.record = ReadFile(n == 1 ? rec : fs::path(rec.string() + "." + std::to_string(n)));
    if (g.record.empty()) throw std::runtime_error("the game wrote no record");
    run.push_back(std::move(g));
  }
  if (run.size() != static_cast<size_t>(games)) throw std::runtime_error("the run did not finish its games");
  return run;
}

}  // namespace zharness
