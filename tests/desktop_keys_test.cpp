// The pause keys as a player presses them: the real desktop game under SDL's offscreen driver,
// with SDL key events pushed between frames, so every handler the window gives a key hears it
// (calling one handler alone would miss two of them answering the same key).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/desktop_game.h"
#include "engine/engine.h"
#include "engine/sdl_backend.h"
#include "engine/time.h"
#include "game/game_manager.h"
#include "support/scratch_dir.h"
#include "ui/popup.h"

using namespace zumbly;

namespace {

void Key(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.state = SDL_PRESSED;
  SDL_PushEvent(&e);
}

double SteadyClock() {
  static double now = 0;
  now += 1.0 / 60;
  return now;
}

struct Seen {
  bool settingsOpen = false;
  float timeScale = 1;
};

}  // namespace

TEST(DesktopKeys, EscapeAndPEachOpenThePauseScreenAndCloseItAgain) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  test::ScratchDir data;
  // Each key is pressed twice: the first press opens the pause screen, the second closes it.
  const std::vector<SDL_Keycode> presses = {SDLK_ESCAPE, SDLK_ESCAPE, SDLK_p, SDLK_p};
  constexpr int64_t kFirst = 120, kGap = 40;  // frames: the board has settled; popups have moved
  std::vector<Seen> seen;
  DesktopOptions::Script script;
  script.clock = SteadyClock;
  script.adsCloseThemselves = true;
  script.beforeFrame = [&](engine::SdlBackend&, int64_t frame) {
    if (frame < kFirst || !GameManager::Instance()) return;
    const int64_t step = (frame - kFirst) / kGap, at = (frame - kFirst) % kGap;
    if (at != 0) return;
    if (step > 0) {  // what the last press left, a whole gap later
      PopupManager* pm = PopupManager::Instance();
      seen.push_back({pm && pm->IsOpenPopup(PopupKind::PopupSettings), engine::Time::timeScale()});
    }
    if (step < static_cast<int64_t>(presses.size())) Key(presses[static_cast<size_t>(step)]);
    else engine::Engine::Current()->RequestQuit();
  };
  DesktopOptions o;
  o.dataDir = data.path().string();
  o.seed = 5;
  o.ads = HouseAdFill::Empty;
  o.script = &script;
  std::string why;
  ASSERT_TRUE(RunDesktop(o, &why)) << why;
  ASSERT_EQ(seen.size(), presses.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("after press " + std::to_string(i + 1));
    const bool open = i % 2 == 0;
    EXPECT_EQ(seen[i].settingsOpen, open);
    EXPECT_EQ(seen[i].timeScale == 0.0f, open);
  }
}
