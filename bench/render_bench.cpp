// How long a frame of a full board takes in the software renderer: the desktop scene as the player
// sees it (backdrop, walls and floor, drop point, HUD with its labels and buttons) holding 80 real
// pieces from the game's own pool, bodies and faces in the equipped skin at the size the game
// gives each kind, turning every frame; under SDL's offscreen driver at 540 x 960 and at
// 1080 x 1920, painted by 1, 2 and 4 threads. The time is the whole frame: the game's update and
// the drawing, as the player's machine spends it.
//
//   render_bench   prints `frame ms, 80 real pieces, WxH, N thread(s): X` (median frame)
//   ZUMBLY_BENCH_SCREENSHOT=/tmp/board.png   also writes the last 540 x 960 frame, to look at
//   ZUMBLY_BENCH_ONLY=1080x1920x4             that configuration alone (for a profiler)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/desktop_game.h"
#include "engine/log.h"
#include "engine/sdl_backend.h"
#include "full_board.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPieces = zumbly::bench::kBoardPieces;
constexpr int kWarmFrames = 30;

struct Config {
  int width, height, threads;
};

// One run of the desktop scene at `c`: the median frame in milliseconds, or -1.
double MedianFrameMs(const Config& c, int frames, const char* screenshot) {
  zumbly::ScreenshotOptions play;
  play.drops = 0;
  play.seed = 2;
  play.drawEveryFrame = true;
  play.width = c.width;
  play.height = c.height;
  play.paintThreads = c.threads;
  play.frameLimit = kWarmFrames + frames + 1;  // the play lasts as long as the frames asked for
  std::vector<engine::Transform*> pieces;
  std::vector<double> ms;
  Clock::time_point last;
  play.eachFrame = [&](engine::SdlBackend& sdl, const zumbly::DesktopScene& scene, int frame) {
    Clock::time_point now = Clock::now();
    if (frame == 0) pieces = zumbly::bench::PlaceBoardPieces(scene);
    if (frame > kWarmFrames) ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    zumbly::bench::TurnBoardPieces(pieces);
    bool more = static_cast<int>(ms.size()) < frames;
    if (!more && screenshot) sdl.SaveScreenshot(screenshot);
    last = Clock::now();  // the callback's own work is not the frame's
    return more;
  };
  std::string why;
  if (!zumbly::RunScreenshot(play, &why) || ms.empty()) {
    std::fprintf(stderr, "render_bench: no frames: %s\n", why.c_str());
    return -1;
  }
  if (static_cast<int>(ms.size()) < frames) std::fprintf(stderr, "render_bench: only %zu of %d frames\n", ms.size(), frames);
  if (static_cast<int>(pieces.size()) != kPieces) std::fprintf(stderr, "render_bench: only %zu pieces\n", pieces.size());
  return zumbly::bench::Median(ms);
}

const Config kConfigs[] = {{540, 960, 1}, {540, 960, 2}, {540, 960, 4}, {1080, 1920, 1}, {1080, 1920, 2}, {1080, 1920, 4}};

void BM_BoardFrame(benchmark::State& state) {
  const Config& c = kConfigs[state.range(0)];
  for (auto _ : state) {
    double ms = MedianFrameMs(c, 120, nullptr);
    state.SetIterationTime(ms / 1000.0);
  }
  state.SetLabel(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.threads) + " threads");
}
BENCHMARK(BM_BoardFrame)->DenseRange(0, 5)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false, false);
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The closing lines: 600 frames a configuration, after the warm-up.
  int frames = 600;
  if (const char* n = std::getenv("ZUMBLY_BENCH_FRAMES")) frames = std::max(1, std::atoi(n));
  const char* shot = std::getenv("ZUMBLY_BENCH_SCREENSHOT");
  const char* only = std::getenv("ZUMBLY_BENCH_ONLY");  // e.g. 540x960x1: that configuration alone
  for (const Config& c : kConfigs) {
    if (only && std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.threads) != only) continue;
    double ms = MedianFrameMs(c, frames, c.width == 540 && c.threads == 1 ? shot : nullptr);
    std::printf("frame ms, %d real pieces, %dx%d, %d thread%s: %.2f\n", kPieces, c.width, c.height, c.threads,
                c.threads == 1 ? "" : "s", ms);
    std::fflush(stdout);
  }
  return 0;
}
