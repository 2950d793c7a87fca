// Zumbly: the desktop game, and its headless mode for autoplay and benchmarks.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "content/desktop_game.h"
#include "content/headless_game.h"
#include "engine/log.h"

namespace {
void Usage() {
  std::fprintf(stderr,
               "usage: zumbly [--headless | --screenshot FILE.png] [--seed N] [--games N] [--drops N] [--bot random|greedy] [--data-dir DIR]\n");
}

bool ParseInt(const char* s, long long& out) {
  char* end = nullptr;
  out = std::strtoll(s, &end, 10);
  return end && *end == '\0' && end != s;
}
}  // namespace

int main(int argc, char** argv) {
  zumbly::HeadlessOptions o;
  bool headless = false;
  bool dropsGiven = false;
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zumbly: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    long long n = 0;
    if (a == "--headless") headless = true;
    else if (a == "--seed" && ParseInt(value("--seed"), n) && n >= 0) o.seed = static_cast<uint64_t>(n);
    else if (a == "--games" && ParseInt(value("--games"), n) && n >= 1) o.games = static_cast<int>(n);
    else if (a == "--drops" && ParseInt(value("--drops"), n) && n >= 0) {
      o.drops = static_cast<int>(n);
      dropsGiven = true;
    } else if (a == "--screenshot") screenshot = value("--screenshot");
    else if (a == "--bot") {
      o.bot = value("--bot");
      if (o.bot != "random" && o.bot != "greedy") {
        std::fprintf(stderr, "zumbly: --bot takes random or greedy\n");
        return 2;
      }
    } else if (a == "--data-dir") o.dataDir = value("--data-dir");
    else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "zumbly: cannot use '%s'\n", a.c_str());
      Usage();
      return 2;
    }
  }
  if (!screenshot.empty()) {
    zumbly::ScreenshotOptions so;
    so.path = screenshot;
    so.seed = o.seed;
    if (dropsGiven) so.drops = o.drops;
    so.dataDir = o.dataDir;
    std::string why;
    if (!zumbly::RunScreenshot(so, &why)) {
      std::fprintf(stderr, "zumbly: no screenshot: %s\n", why.c_str());
      return 1;
    }
    return 0;
  }
  if (!headless) {
    std::string why;
    // No display: the backend has said so in one line; the bot plays instead.
    if (zumbly::RunDesktop({o.dataDir}, &why)) return 0;
  }
  zumbly::RunHeadless(o, std::cout);
  return 0;
}
