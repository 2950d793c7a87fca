// Real processes for the server's tests and benches: zumbly-server on a free loopback port, a
// private redis-server in a temporary folder, and replay records made by the game itself.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zharness {

namespace fs = std::filesystem;

// A temporary folder, removed with everything in it when this goes.
struct TempDir {
  explicit TempDir(const std::string& name);
  ~TempDir();
  fs::path path;
};

int FreePort();

// The processors this process may run on, as the kernel lists them.
std::vector<int> AllowedCpus();

// Where a process runs: on `cpus` only (any when empty); with `realtime`, ahead of every
// ordinary process there (round-robin real-time scheduling, which needs the right to ask for it).
struct Pin {
  std::vector<int> cpus;
  bool realtime = false;
};
// Places the calling thread (and the threads and processes it starts later) so; false when the
// kernel refused any of it. Pin{} puts it back where the program started, with ordinary scheduling.
bool PinThisThread(const Pin& pin);

// A private redis-server on a free port with its files in `dir`; with `syncEveryWrite` every
// write is on the disk before Redis answers, else within a second. Not running when the machine
// has no redis-server.
class Redis {
 public:
  static bool Available();
  explicit Redis(const fs::path& dir, bool syncEveryWrite = true, const Pin& pin = {});
  ~Redis();
  pid_t Pid() const { return pid_; }
  std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

class Server {
 public:
  // `args` after the binary; "--port 0" is added, and the port read from its first line.
  // `pin`: where it (and its replay workers) run.
  explicit Server(std::vector<std::string> args, const Pin& pin = {});
  ~Server();
  bool Running() const { return port_ > 0; }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  int Kill(int sig);  // and wait for it; its exit code (128 + the signal when one ended it)
  httplib::Client Client() const;
  std::string Log() const;  // what it wrote on stderr

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  fs::path err_;
};

struct Response {
  int status = -1;
  nlohmann::json body;
  std::string raw;
  std::string retryAfter;
};

Response Call(httplib::Client& c, const std::string& method, const std::string& path, const std::string& body = "",
              const std::string& token = "");
inline Response CallJson(httplib::Client& c, const std::string& method, const std::string& path, const nlohmann::json& body,
                     const std::string& token = "") {
  return Call(c, method, path, body.dump(), token);
}

struct Signed {
  std::string id, token;
};
Signed SignIn(httplib::Client& c, const std::string& deviceKey);

// A finished game of the greedy bot on `seed`, recorded by the game's headless mode; its final
// score beside it. Cached per seed for the run of the test program.
struct Game {
  std::string record;
  int score = 0;
};
const Game& RecordedGame(uint64_t seed);
// Every game of one headless run of the greedy bot on `seed` (not cached), in a data folder when
// one is given, so that a run there starts from what the folder's last game left.
std::vector<Game> RecordedRun(uint64_t seed, int games, const fs::path& dataDir = {});

std::string ReadFile(const fs::path& p);

// The processor time a process has used so far (all its threads), in seconds.
double CpuSeconds(pid_t pid);

}  // namespace zharness
