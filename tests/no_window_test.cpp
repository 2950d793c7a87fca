// The play command on a machine without a usable display, through the real binary: one line that
// says what happened and how to get a window, the bot plays in memory, and nothing is kept.
#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct Played {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the game with exactly `env` as its environment, its output kept outside `home`.
Played Play(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& logs) {
  fs::create_directories(logs);
  std::vector<char*> argv{const_cast<char*>(ZUMBLY_BINARY)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open((logs / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open((logs / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::alarm(60);  // kept across exec: a game that plays on in a window nobody sees fails, not hangs
    ::execve(ZUMBLY_BINARY, argv.data(), envp.data());
    ::_exit(127);
  }
  Played r;
  ::waitpid(pid, &r.status, 0);
  r.out = Slurp(logs / "out");
  r.err = Slurp(logs / "err");
  return r;
}

// An X display number nobody serves here.
std::string UnservedDisplay() {
  for (int n = 4917;; ++n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return ":" + std::to_string(n);
}

std::vector<std::string> Everything(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) found.push_back(e.path().string());
  return found;
}
}  // namespace

TEST(NoWindow, SaysSoInOneLineAndKeepsNothing) {
  struct Case {
    const char* name;
    std::string display;  // DISPLAY, or empty for none
    bool dataDirGiven;    // the bot never plays over a player's data folder either
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"unset", "", false, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"unreachable", UnservedDisplay(), false, "cannot reach the display DISPLAY="},
      {"data_dir", "", true, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
  };
  fs::path root = fs::path(::testing::TempDir()) / ("zumbly_nowindow_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path home = root / c.name / "home";
    fs::path data = home / "data";
    fs::create_directories(data);
    std::vector<std::string> env = {"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string(), "PATH=/usr/bin:/bin"};
    if (!c.display.empty()) env.push_back("DISPLAY=" + c.display);
    // A sanitizer build's settings (its suppression file among them) reach the game too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    std::vector<std::string> args;
    std::vector<std::string> made = {data.string()};
    if (c.dataDirGiven) {
      fs::create_directories(data / "mine");
      made.push_back((data / "mine").string());
      args = {"--data-dir", made.back()};
    }
    Played r = Play(args, env, root / c.name / "logs");

    ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << WTERMSIG(r.status) << "\n" << r.err;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line:\n" << r.err;
    EXPECT_EQ(r.err.rfind("zumbly: no window (", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("for a window, start zumbly from a desktop session"), std::string::npos) << r.err;
    // Only the empty folders the test made: no preferences file, no other trace.
    std::vector<std::string> found = Everything(home);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, made);
  }
  fs::remove_all(root);
}
