// The frame time of a full board in the browser: the desktop scene as the player sees it (the
// page's canvas at the phone's size, the device's pixels within the painting budget) holding 80
// real pieces from the game's own pool, turning every frame, as bench/render_bench does on the
// desktop. The time is the whole frame: the game's update, the drawing and the copy onto the
// canvas. Built only for the browser (scripts/test-web.sh loads it in web/bench.html) and prints
//   web frame ms, 80 pieces: X        (the median of 240 frames after 30 to warm up)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../bench/full_board.h"
#include "content/desktop_game.h"
#include "engine/log.h"
#include "engine/sdl_backend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPieces = zumbly::bench::kBoardPieces;
constexpr int kWarmFrames = 30;
constexpr int kFrames = 240;

}  // namespace

int main() {
  engine::Log::SetEcho(true, false);
  zumbly::ScreenshotOptions play;
  play.drops = 0;
  play.seed = 2;
  play.drawEveryFrame = true;
  std::vector<engine::Transform*> pieces;
  std::vector<double> ms;
  Clock::time_point last;
  int width = 0, height = 0;
  play.eachFrame = [&](engine::SdlBackend& sdl, const zumbly::DesktopScene& scene, int frame) {
    Clock::time_point now = Clock::now();
    if (frame == 0) pieces = zumbly::bench::PlaceBoardPieces(scene);
    if (frame > kWarmFrames) ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    zumbly::bench::TurnBoardPieces(pieces);
    width = sdl.width();
    height = sdl.height();
    last = Clock::now();
    return static_cast<int>(ms.size()) < kFrames;
  };
  std::string why;
  if (!zumbly::RunScreenshot(play, &why) || ms.empty()) {
    std::printf("web frame bench: no frames: %s\n", why.c_str());
    return 1;
  }
  if (static_cast<int>(pieces.size()) != kPieces) std::printf("web frame bench: only %zu pieces\n", pieces.size());
  std::printf("web frame size: %dx%d\n", width, height);
  std::printf("web frame ms, %d pieces: %.2f\n", kPieces, zumbly::bench::Median(ms));
  std::fflush(stdout);
  return 0;
}
