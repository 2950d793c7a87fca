// Runs the real game binary through the shell, as a player's terminal would, and keeps what it
// printed on each stream apart.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace zumbly::test {

struct Outcome {
  int code = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out, err;
};

inline Outcome Zumbly(const std::string& args) {
  static int serial = 0;
  const std::filesystem::path err = std::filesystem::path(::testing::TempDir()) /
                                    ("zumbly_run_err_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
  const std::string cmd = std::string(ZUMBLY_BINARY) + " " + args + " 2>" + err.string();
  Outcome r;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(err);
  std::ostringstream s;
  s << e.rdbuf();
  r.err = s.str();
  std::error_code ec;
  std::filesystem::remove(err, ec);
  return r;
}

}  // namespace zumbly::test
