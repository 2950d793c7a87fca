// The game in a window: the board scene with real art, its heads-up display, a camera that fits
// the window, the mouse as the first touch, and a tap after game over to play again.
// The same scene, played by the autoplay bot under SDL's offscreen driver, gives the screenshot
// mode its picture.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "content/celebration_content.h"
#include "content/hud_content.h"
#include "content/ingame_scene.h"
#include "content/popup_content.h"
#include "services/house_ads.h"

namespace engine {
class SdlBackend;
class Text;
class Image;
}  // namespace engine

namespace zumbly {

struct DesktopOptions {
  std::string dataDir;  // empty: the platform's default data folder
  std::string player;   // local player of the game services; empty: the machine's default
  bool debug = false;   // the HUD shows its debug button (debug builds always do)
  HouseAdFill ads = HouseAdFill::Fill;  // how the house-ad network behaves
  std::string server;   // a game server's address (checked already); empty: this machine's services only
  std::optional<uint64_t> seed;  // the pieces' seed (the daily challenge's); empty: from the clock
  std::string cycle = "alltime";  // the server's board for this window's games ("challenge": the day's seed)
  // For tests: scripted turns and input, and what the window's games were.
  struct Script {
    std::function<double()> clock;  // the loop's wall clock in seconds (see engine::WindowedLoop)
    std::function<bool(uint32_t ms)> restWait;  // set: the loop may rest (see engine::WindowedLoop)
    // Before each frame of the game; `frame` counts the frames of the board scene, -1 before it.
    std::function<void(engine::SdlBackend&, int64_t frame)> beforeFrame;
    bool adsCloseThemselves = false;  // a full-screen ad closes once it may (nobody presses close)
    // Each finished game: its replay record (with the whole run up to it) and its game-over line,
    // as the headless game prints it (without its wall time); `recordable` is false when the
    // game could not be recorded (and so was not sent).
    std::function<void(const std::string& record, const std::string& gameOver, bool recordable)> gameRecorded;
  };
  const Script* script = nullptr;
};

// Opens the window and plays until it is closed (the board is saved on the way out). Returns
// false, with one line in `why`, when SDL cannot open a display; nothing is left running then.
// A start-up probe for the benchmarks: with ZUMBLY_FIRST_FRAME=splash in the environment the game
// writes "first frame: splash" to stdout once its first frame is on screen and quits; with
// ZUMBLY_FIRST_FRAME=board it starts at the board (no logo hold) and does the same with
// "first frame: board".
bool RunDesktop(const DesktopOptions& options, std::string* why);

struct DesktopScene;

struct ScreenshotOptions {
  std::string path;  // PNG to write; empty writes nothing
  uint64_t seed = 1;
  int drops = 15;    // bot drops before the picture
  std::string dataDir;  // empty: preferences stay in memory, so every picture starts empty
  // For the benchmarks: every frame of the play drawn (not only the last), in a window of this
  // size painted by this many threads (0: as the machine has cores). `eachFrame` hears of every
  // frame once it is drawn; returning false ends the play there. With `eachFrame` the play goes
  // on without the bot once its drops are done, until `eachFrame` ends it (or `frameLimit` frames,
  // by default 600 a drop).
  bool drawEveryFrame = false;
  int64_t frameLimit = 0;
  int width = 540, height = 960;
  int paintThreads = 0;
  std::function<bool(engine::SdlBackend&, const DesktopScene&, int frame)> eachFrame;
  // "game-over": the bot plays on to the end of the game and the picture shows the game-over
  // popup once its score has settled (`drops` is ignored). Empty: stop after `drops`.
  std::string until;
  // A popup kind's name (as PopupKindFromName reads it): the picture shows it open over the board.
  // The game-over popup over a game that has not ended shows the box as it stands in its frame.
  std::string open;
  // Called once the popup is open, before it settles: a test turns a tab or changes the language.
  std::function<void(DesktopScene&)> afterOpen;
  // Set: the house ads run as in the window (the banner shows once loaded; a full-screen ad
  // closes itself once it may, since nobody is there to press close). Unset: no ads at all.
  std::optional<HouseAdFill> ads;
  bool adsCloseThemselves = true;  // false: a full-screen ad stays up until its close is pressed
};

// A key pressed in the window (SdlBackend's key codes): Escape opens or closes the settings as
// the pause screen (or closes the shop or the debug tools), F12 the debug tools.
void HandleDesktopKey(int key);

// "PopupReview" and the like (also "PopupClose", the quit confirmation); false for other names.
bool IsScreenshotPopupName(const std::string& name);
// The names IsScreenshotPopupName accepts, comma-separated, for messages.
std::string ScreenshotPopupNames();

// What a finished desktop scene holds, for whoever inspects the drawn frame.
struct DesktopScene {
  InGameScene board;
  engine::Text* scoreText = nullptr;
  engine::Text* maxScoreText = nullptr;
  engine::Image* next = nullptr;
  Popups popups;
  Hud hud;
  Celebrations celebrations;
  GameAssets* assets = nullptr;  // the run's shared assets; they outlive the scene
};

// Plays `drops` bot drops under the offscreen driver (set when SDL_VIDEODRIVER is unset), draws
// one frame of the asked size and writes it. `inspect` sees the frame before the scene is torn down.
// False (with `why`) when no frame could be made or written.
bool RunScreenshot(const ScreenshotOptions& options, std::string* why,
                   const std::function<void(engine::SdlBackend&, const DesktopScene&)>& inspect = {});

}  // namespace zumbly
