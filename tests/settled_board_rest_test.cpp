// A settled board rests. Settled pieces need not fall asleep: after some runs of taps a heap
// against a wall sways by a pixel or two for minutes, every piece in it awake. The window's loop
// still comes to rest soon after the last piece lands, and stays at rest; a piece that visibly
// rolls keeps it awake until it stops. The real desktop game under SDL's offscreen driver, tapped
// through SDL's mouse events on a scripted clock, the loop's waits scripted too.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/desktop_game.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/sdl_backend.h"
#include "game/game_manager.h"
#include "support/scratch_dir.h"

using namespace zumbly;

namespace {

// A quick tap at (x, y) of a 390 x 844 phone screen, y down: down on one frame, up on the next.
void Tap(engine::SdlBackend& sdl, float x, float y, Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = static_cast<int>(x / 390.0f * static_cast<float>(sdl.windowWidth()));
  e.button.y = static_cast<int>(y / 844.0f * static_cast<float>(sdl.windowHeight()));
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

struct Watched {
  int64_t restFrame = -1;  // frames after the last tap until the loop first rested
  int ticks = 0;           // resting ticks seen since
  int wokenTicks = 0;      // of them, ones after which the loop ran at full speed again
};

Watched TapThenWatch(uint64_t seed, int gapFrames) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  zumbly::test::ScratchDir dir("settled_board_rest");
  constexpr int kTaps = 24;
  constexpr int64_t kFirstTap = 120, kGiveUp = 3600;
  static constexpr float kColumns[] = {110, 150, 195, 240, 280, 130, 260, 195};
  const int64_t lastTap = kFirstTap + (kTaps - 1) * gapFrames;
  Watched run;
  double now = 0;
  int64_t frame = -1, framesAtWait = 0;
  DesktopOptions::Script script;
  script.clock = [&now] { return now += 1.0 / 60; };
  script.restWait = [&](uint32_t ms) {
    if (frame <= lastTap) ADD_FAILURE() << "rested while the taps went on, at frame " << frame;
    if (run.restFrame < 0) run.restFrame = frame - lastTap;
    // A resting turn runs the 100 ms it waited: six frames. More means it woke in between.
    else if (frame - framesAtWait > 7) ++run.wokenTicks;
    framesAtWait = frame;
    now += ms / 1000.0;
    if (++run.ticks >= 100) engine::Engine::Current()->RequestQuit();
    return false;
  };
  script.beforeFrame = [&](engine::SdlBackend& sdl, int64_t f) {
    if (f < 0 || !GameManager::Instance()) return;
    frame = f;
    if (f > lastTap + kGiveUp) engine::Engine::Current()->RequestQuit();
    const int64_t t = f - kFirstTap;
    if (t < 0 || t > lastTap - kFirstTap + 1) return;
    const float x = kColumns[(t / gapFrames) % 8];
    if (t % gapFrames == 0) Tap(sdl, x, 420, SDL_MOUSEBUTTONDOWN);
    if (t % gapFrames == 1) Tap(sdl, x, 420, SDL_MOUSEBUTTONUP);
  };
  DesktopOptions o;
  o.dataDir = (dir.path() / "game").string();
  o.seed = seed;
  o.script = &script;
  std::string why;
  EXPECT_TRUE(RunDesktop(o, &why)) << why;
  return run;
}

}  // namespace

TEST(SettledBoardRest, ASettledBoardRestsAndStaysAtRestWhileAPieceRollingOnKeepsItAwake) {
  struct Case {
    uint64_t seed;
    int gap;
    int64_t restAfter, restBy;  // the frames after the last tap within which the loop first rests
    const char* what;
  };
  const Case cases[] = {
      {3, 52, 0, 600, "a heap against the left wall sways by a pixel or two for more than ten minutes"},
      {4, 45, 900, 1800, "a piece rolls along the floor at four pixels a second for some twenty seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watched run = TapThenWatch(c.seed, c.gap);
    ASSERT_GE(run.restFrame, 0) << "the loop never rested";
    EXPECT_GE(run.restFrame, c.restAfter) << "frames after the last tap";
    EXPECT_LE(run.restFrame, c.restBy) << "frames after the last tap";
    EXPECT_EQ(run.ticks, 100);
    EXPECT_EQ(run.wokenTicks, 0) << "the resting loop woke by itself";
  }
}
