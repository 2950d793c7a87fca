// Repainting only what changed, and starting frames from the kept static layer, must give the
// frame a whole repaint gives, byte for byte: checked on every frame of a bot's play of the desktop
// scene (drops, merges, effects, the score label), each frame painted both ways.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/desktop_game.h"
#include "engine/engine.h"
#include "engine/sdl_backend.h"

namespace {

TEST(Repaint, ChangedBandsAndTheStaticLayerGiveTheBytesOfAWholeRepaint) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  zumbly::ScreenshotOptions play;
  play.seed = 4;
  play.drops = 1000;
  play.drawEveryFrame = true;
  play.paintThreads = 2;
  constexpr int kFrames = 420;
  int mismatched = -1, partialFrames = 0, wholeBands = 0;
  play.eachFrame = [&](engine::SdlBackend& sdl, const zumbly::DesktopScene&, int frame) {
    wholeBands = std::max(wholeBands, sdl.bandsRepainted());
    if (sdl.bandsRepainted() < wholeBands) ++partialFrames;
    const std::vector<uint8_t> partial = sdl.ReadPixels();
    sdl.SetRepaintOnlyChanges(false);
    engine::Engine::Current()->backend()->Render();  // the same state, cleared and drawn whole
    const std::vector<uint8_t>& whole = sdl.ReadPixels();
    sdl.SetRepaintOnlyChanges(true);
    if (partial != whole && mismatched < 0) mismatched = frame;
    return frame < kFrames;
  };
  std::string why;
  ASSERT_TRUE(zumbly::RunScreenshot(play, &why)) << why;
  EXPECT_EQ(mismatched, -1) << "first frame whose partial repaint differs from the whole one";
  EXPECT_GT(partialFrames, kFrames / 4) << "most frames should repaint only part of the window";
}

}  // namespace
