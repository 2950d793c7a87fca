// CPU use of the real `zumbly` window when nobody plays: a board of resting pieces restored from
// a save, the window open (on DISPLAY when set, else under SDL's offscreen driver), no input.
// The process's own CPU time (all its threads: user plus system, from /proc) is read after the
// board has had time to settle and again 10 s of real time later.
//
//   idle_bench   prints `idle CPU percent, settled board, 10 s: X` (the goal is below 2)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef ZUMBLY_BINARY
#error "ZUMBLY_BINARY names the game binary"
#endif

namespace {

namespace fs = std::filesystem;

// User plus system CPU seconds of process `pid` so far, all threads; negative when it is gone.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');  // the name may hold spaces; fields follow its closing bracket
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {  // field 3 is the state
    if (i == 14) utime = std::atoll(f.c_str());
    if (i == 15) {
      stime = std::atoll(f.c_str());
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int Run(const std::vector<std::string>& args, bool quietOut) {
  std::vector<std::string> argv{ZUMBLY_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> c;
  for (std::string& a : argv) c.push_back(a.data());
  c.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      if (quietOut) dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execv(c[0], c.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

int main() {
  fs::path data = fs::temp_directory_path() / ("zumbly-idle-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::create_directories(data);
  // A board worth resting: twenty drops of the bot, saved as on quit.
  pid_t setup = Run({"--headless", "--drops", "20", "--seed", "3", "--data-dir", data.string()}, true);
  int status = 0;
  waitpid(setup, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "idle_bench: the board could not be prepared\n");
    return 1;
  }

  pid_t game = Run({"--data-dir", data.string()}, true);
  // The splash (one second), the board's restore, the pieces' last settling (restored pieces
  // wake and take a few seconds to come to rest), then a second of stillness before the rest.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = CpuSeconds(game);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double c1 = CpuSeconds(game);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kill(game, SIGKILL);
  waitpid(game, &status, 0);
  fs::remove_all(data);
  if (c0 < 0 || c1 < 0) {
    std::fprintf(stderr, "idle_bench: the game was not running through the measurement\n");
    return 1;
  }
  std::printf("display: %s\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "none (SDL offscreen driver)");
  std::printf("idle CPU percent, settled board, 10 s: %.2f\n", 100.0 * (c1 - c0) / wall);
  return 0;
}
