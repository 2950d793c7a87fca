// Start-up and whole-process speed of the real `zumbly` binary, each run a fresh process timed from
// just before fork/exec, as the player's launcher starts it:
//   - to the first presented frame of the splash (ZUMBLY_FIRST_FRAME=splash: the game says so on
//     stdout once the frame is on screen, and quits);
//   - to the first presented frame of the board (ZUMBLY_FIRST_FRAME=board: the game starts at the
//     board, leaving out the splash's one-second logo hold, which is a wait and not work);
//   - headless, five whole games of the greedy bot: simulated seconds of play over the process's
//     wall time, start-up and shut-down included.
// With DISPLAY set the window opens on that display; without, under SDL's offscreen driver. Every
// run gets a new empty data folder, so each is a first start.
//
//   startup_bench   prints `ms from exec to first splash frame: C`,
//                   `ms from exec to first board frame: D` (medians of 10) and
//                   `simulated/wall time ratio, whole process, greedy bot, 5 games: S`
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef ZUMBLY_BINARY
#error "ZUMBLY_BINARY names the game binary"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct RunResult {
  bool ok = false;
  double msToLine = -1;  // to the first line holding `marker`
  double msToExit = -1;
  std::string out;
};

// Runs the game with `args` and `env` added; times the first stdout line containing `marker`.
RunResult Run(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
              const std::string& marker) {
  RunResult r;
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("zumbly-startup-" + std::to_string(getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  int fds[2];
  if (pipe(fds) != 0) return r;
  std::vector<std::string> argv{ZUMBLY_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("--data-dir");
  argv.push_back(data.string());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  const Clock::time_point t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDERR_FILENO);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return r;
  }
  char buf[4096];
  std::string pendingLine;
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
    r.out.append(buf, static_cast<size_t>(n));
    if (r.msToLine < 0 && !marker.empty() && r.out.find(marker) != std::string::npos)
      r.msToLine = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.msToExit = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::filesystem::remove_all(data);
  return r;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double FirstFrameMs(const char* which, int runs) {
  std::vector<std::pair<std::string, std::string>> env{{"ZUMBLY_FIRST_FRAME", which}};
  if (!std::getenv("DISPLAY")) env.push_back({"SDL_VIDEODRIVER", "offscreen"});
  std::vector<double> ms;
  const std::string marker = std::string("first frame: ") + which;
  for (int i = 0; i < runs; ++i) {
    RunResult r = Run({}, env, marker);
    if (r.msToLine < 0) {
      std::fprintf(stderr, "startup_bench: run %d never showed its %s frame (exit ok: %d)\n", i, which, r.ok);
      continue;
    }
    ms.push_back(r.msToLine);
  }
  return Median(ms);
}

// Sums "sim_seconds" over the game-over lines of the headless run's output.
double SimulatedSeconds(const std::string& out, int* games) {
  double sum = 0;
  *games = 0;
  const std::string key = "\"sim_seconds\":";
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    sum += std::strtod(out.c_str() + at + key.size(), nullptr);
    ++*games;
  }
  return sum;
}

}  // namespace

int main() {
  constexpr int kRuns = 10;
  std::printf("display: %s\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "none (SDL offscreen driver)");
  std::printf("ms from exec to first splash frame: %.1f\n", FirstFrameMs("splash", kRuns));
  std::fflush(stdout);
  std::printf("ms from exec to first board frame: %.1f\n", FirstFrameMs("board", kRuns));
  std::fflush(stdout);

  std::vector<double> ratios;
  for (int i = 0; i < 3; ++i) {
    RunResult r = Run({"--headless", "--bot", "greedy", "--games", "5", "--seed", "1"}, {}, "");
    int games = 0;
    double sim = SimulatedSeconds(r.out, &games);
    if (!r.ok || games != 5) {
      std::fprintf(stderr, "startup_bench: headless run %d finished %d games (exit ok: %d)\n", i, games, r.ok);
      continue;
    }
    ratios.push_back(sim / (r.msToExit / 1000.0));
  }
  std::printf("simulated/wall time ratio, whole process, greedy bot, 5 games: %.0f\n", Median(ratios));
  return 0;
}
