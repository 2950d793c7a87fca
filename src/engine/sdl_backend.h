// The desktop backend: an SDL window (or SDL's offscreen driver, for picture tests and machines
// without a display) drawn by SDL's software renderer, so a frame comes out the same on every
// machine. It feeds the mouse to the engine as the first touch, turns window events into the
// application's pause / focus / quit notices, and draws the world sprites and the interface.
//
//   std::string why;
//   auto sdl = engine::SdlBackend::Create(engine, {}, &why);
//   if (!sdl) { /* one line in `why`; run headless instead */ }
//   engine::RunWindowed(engine, *sdl);
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/callback.h"
#include "engine/engine.h"
#include "engine/math.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace engine {

struct SdlOptions {
  std::string title = "Zumbly";
  int width = 540;  // a phone held upright
  int height = 960;
  bool resizable = true;
  // Use SDL's offscreen video driver: real frames, no display. Setting SDL_VIDEODRIVER=offscreen
  // in the environment does the same.
  bool offscreen = false;
  bool linearFiltering = true;  // smooth scaling of sprites; off gives nearest-pixel sampling
  // Threads that paint the frame (in bands); 0: up to 4, as the machine has cores. The frame is
  // the same bytes whatever the number.
  int paintThreads = 0;
  // Size the window to the display: `width` x `height` is then what the player chose last time
  // (0 x 0: nothing chosen yet, take the largest size of the width:height ratio below that fits),
  // and either way the window stays inside the display's usable area less its decorations.
  bool fitDisplay = false;
  float fitAspect = 9.0f / 16.0f;  // width over height when nothing was chosen
  // With fitDisplay: asked once the display has answered, before the window opens, for the size
  // the player chose last time (0 x 0: none). Lets the caller open its stored data only when
  // there is a window to play in. Empty: width x height.
  std::function<std::pair<int, int>()> chosenSize;
  // Painted and shown the moment the window opens, before anything else is loaded, so the
  // window never shows undrawn pixels.
  Color firstFrame{1, 1, 1, 1};
  // Repaint only the bands of the frame that changed since the last one (the same bytes as a
  // whole repaint); off repaints every frame whole.
  bool repaintOnlyChanges = true;
};

// What the window manager adds around the drawable part of a window.
struct WindowBorders {
  int top = 0, left = 0, bottom = 0, right = 0;
};
struct WindowSize {
  int width = 0, height = 0;
  constexpr bool operator==(const WindowSize&) const = default;
};

// The window's drawable size: `wanted` when it has a size (kept to its shape, shrunk to fit),
// else the largest size of `aspect` (width / height). Never larger than `usable` less `borders`,
// and never below a size where the game still reads (unless the display itself is smaller).
WindowSize FitWindow(WindowSize usable, WindowBorders borders, WindowSize wanted, float aspect);

// One pixel as read back from the frame: 8-bit channels.
struct Pixel {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Pixel&) const = default;
};

// How a frame's drawing differs from the last frame that was painted: the signal for skipping
// frames that would paint the same pixels (and, later, for painting only what changed).
struct FrameChange {
  bool any = true;            // some draw differs (or the size, the clear colour, a texture)
  bool beyondAmbient = true;  // something other than ambient decoration differs
  // With a still hair set (SdlBackend::SetStillHair): a draw other than ambient ones came, went
  // or strayed the hair from where the reference frame had it (such a frame becomes the
  // reference). Without: the same as beyondAmbient.
  bool moved = true;
  // With a still hair set: a draw other than ambient ones looks otherwise (texels, colour) where
  // it stands, against the last painted frame: a blink, say.
  bool restyled = false;
};

class SdlDrawCache;  // textures converted for drawing, text rasters (sdl_draw.cpp)
struct TexelTarget;
struct DrawCommand;
class BandPainter;
struct LayerRun;  // paint_threads.h

class SdlBackend : public FrameBackend {
 public:
  // Opens the window and attaches itself to `engine` (SetBackend) and sets the screen size.
  // Returns nullptr when SDL cannot open a display; `why` then holds one line saying so.
  static std::unique_ptr<SdlBackend> Create(Engine& engine, const SdlOptions& options = {}, std::string* why = nullptr);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  void PollInput() override;
  void Render() override;
  void ReadyToDraw(const Sprite& sp) override;
  // Times the draw cache asked for memory for a picture so far (an entry, a conversion, a halved
  // copy; SdlDrawCache::asks): frames that show only what was made ready add none.
  uint64_t drawCacheAsks() const;

  // Asked when the player closes the window: true means the game takes care of it (it asks
  // first) and the window stays; false, or no handler, quits (application quit, then the run
  // loop ends). A close while a confirmation is already up quits.
  std::function<bool()> onCloseRequested;

  // Raised after the window's drawable size changed (Screen already holds the new size).
  Event<int, int>& screenSizeChanged() { return screenSizeChanged_; }
  // Raised for each key pressed (SDL key code, such as the ones below), auto-repeats left out.
  // Not raised while text input is on (Input::StartTextInput): the keys then edit the text.
  Event<int>& keyPressed() { return keyPressed_; }
  static constexpr int kKeyEscape = 27;                 // SDLK_ESCAPE
  static constexpr int kKeyF12 = 69 | (1 << 30);        // SDLK_F12: its scancode with the scancode mask
  // Raised after each frame is on screen (copied to the window).
  Event<>& framePresented() { return framePresented_; }
  // Asks the window for a new size; the change arrives with the next poll.
  void SetWindowSize(int width, int height);

  int width() const { return width_; }
  // The window's size in window coordinates (what the player resizes; HiDPI may draw more).
  int windowWidth() const { return windowWidth_; }
  int windowHeight() const { return windowHeight_; }
  int height() const { return height_; }
  bool minimized() const { return minimized_; }
  int64_t framesDrawn() const { return framesDrawn_; }  // painted and presented

  // Off by default (every Render paints, as tests and the render benchmark want). On: a frame
  // that would draw exactly what the last painted frame drew is not painted or presented; the
  // window keeps showing the same pixels.
  void SetSkipUnchangedFrames(bool on) { skipUnchanged_ = on; }
  // With skipping on: while frozen, a frame whose only changes are ambient graphics is not
  // painted either (the decoration stands still until something else changes), nor one whose
  // other draws neither moved nor restyled (see FrameChange).
  void SetAmbientFrozen(bool on) { ambientFrozen_ = on; }
  // The hair, as a fraction of the frame's height, below which a draw's straying from the
  // reference frame is no motion (FrameChange::moved). Settled pieces need not fall asleep: a
  // heap rocking against a wall sways by a pixel or so for minutes, and the resting loop takes
  // that for still. 0 (the default): any change to a draw other than ambient ones is motion.
  void SetStillHair(float ofHeight) { stillHair_ = ofHeight; }
  // What the last Render found, and whether it painted.
  const FrameChange& lastChange() const { return lastChange_; }
  bool lastFramePainted() const { return lastPainted_; }
  // Waits up to `timeoutMs` for an event (left in the queue); true when one came.
  bool WaitForEvent(uint32_t timeoutMs);
  // The display's refresh rate in frames a second (0 when it does not say).
  int refreshRate() const;

  // Off: every frame is cleared and drawn whole, without the kept static layer (the reference
  // the partial repaints must match). On again: back to repainting what changed.
  void SetRepaintOnlyChanges(bool on);
  // Bands of BandPainter::kBandRows rows that the last frame repainted.
  int bandsRepainted() const { return bandsRepainted_; }

  // The last drawn frame. Writes a PNG; false (and a warning) when the file cannot be written.
  bool SaveScreenshot(const std::string& pngPath);
  // Screen coordinates as everywhere in the engine: pixels, origin at the bottom left.
  // Out-of-frame positions read as a zero pixel.
  Pixel ReadPixel(int x, int y);
  // The whole frame, RGBA bytes, rows top first (as an image file stores them), width() x height().
  const std::vector<uint8_t>& ReadPixels();

 private:
  SdlBackend(Engine& engine, const SdlOptions& options);
  bool Open(std::string* why);
  void FitToDisplay();
  void PresentFirstFrame();
  void HandleEvent(const SDL_Event& e);
  void HandleWindowEvent(const SDL_Event& e);
  void HandleTextKey(const SDL_Event& e);
  void SetTextInput(bool on, Rect screen);
  void ReportPointer();
  void UpdateSize();
  void SetPause(bool paused);
  void SetFocus(bool focused);
  void Quit();
  void RequestClose();
  bool MakeFrame(std::string* why);  // the frame surface and its renderer, at the window's size
  void DropFrame();
  TexelTarget Target() const;
  // The frame to the window; with `bands`, only those (BandPainter bands) changed.
  void Present(const std::vector<uint8_t>* bands = nullptr);
  SDL_Surface* WindowPixels();  // the window's pixels when they have the frame's layout: painted in place
  void DrawWorld();
  void DrawInterface();
  void MarkChangedBands();
  FrameChange CompareWithPrevious(uint32_t clearPixel) const;
  void NoteMotion(uint32_t clearPixel);

  Engine& engine_;
  SdlOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* frame_ = nullptr;       // what is drawn: ARGB, the same on every machine
  SDL_Renderer* renderer_ = nullptr;   // SDL's software renderer on the frame
  std::unique_ptr<SdlDrawCache> cache_;
  std::unique_ptr<BandPainter> painter_;
  static constexpr size_t kDrawsAtStart = 512;
  std::vector<DrawCommand> commands_;
  // What the last frame drew, to repaint only what changed, and the static layer.
  std::vector<DrawCommand> previous_;
  std::vector<std::pair<int, int>> rows_, previousRows_;
  std::vector<uint8_t> dirtyBands_;
  std::vector<SDL_Rect> windowRects_;
  std::vector<DrawCommand> layerCommands_;
  std::vector<uint32_t> layer_;
  std::vector<std::vector<LayerRun>> layerRuns_;  // its stretches of one colour, a list a band
  uint32_t layerClear_ = 0;
  uint32_t previousClear_ = 0;
  const uint32_t* previousPixels_ = nullptr;  // where the last frame was painted
  bool paintedInWindow_ = false;              // there, and not in frame_
  bool repaintAll_ = true;
  int bandsRepainted_ = 0;  // the frame (or the window's pixels) is new: nothing to keep
  FrameChange lastChange_;
  bool lastPainted_ = false;
  bool skipUnchanged_ = false;
  bool ambientFrozen_ = false;
  float stillHair_ = 0;
  std::vector<DrawCommand> stillReference_;  // see SetStillHair
  uint32_t stillClear_ = 0;
  bool repaint_ = false;  // shown again (restored): paint the next frame whatever it holds
  Event<int, int> screenSizeChanged_;
  Event<int> keyPressed_;
  Event<> framePresented_;
  int width_ = 0, height_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;  // mouse coordinates are window coordinates
  Vector2 pointer_{};
  bool pointerDown_ = false;
  bool finger_ = false;  // a finger (not the mouse) is the touch
  int64_t fingerId_ = 0;
  bool canvasResized_ = false;          // the page's canvas changed size (browser)
  std::vector<uint8_t> canvasPixels_;   // the frame as the canvas takes it (browser)
  bool minimized_ = false;
  bool paused_ = false;
  bool focused_ = true;
  bool quitSent_ = false;
  bool closeHandled_ = false;  // this poll already answered the window's close
  bool videoInitialised_ = false;
  int64_t framesDrawn_ = 0;
  std::vector<uint8_t> readBack_;
  int64_t readBackFrame_ = -1;
};

// How RunWindowed turns the wall clock into the game's frames.
struct WindowedLoop {
  // Set: the game runs in frames of exactly this many seconds, as many a turn as the wall clock
  // has room for, and the turn draws the last of them. The game's own logic (the drop cooldown,
  // timers, routines) then sees the very frames a replay of its record gives it. 0: one frame a
  // turn, as long as the turn took.
  float fixedFrame = 0;
  // Seconds, for tests that script uneven turns: set, the loop neither sleeps nor rests (unless
  // `restWait` is set too). Unset: the performance counter.
  std::function<double()> clock;
  // For tests with a scripted clock: the loop may rest, and calls this where it would wait for
  // an event (up to `ms` milliseconds); true means one came.
  std::function<bool(uint32_t ms)> restWait;
  // Around each frame of the game (several may run in one turn, or none).
  std::function<void()> beforeFrame;
  std::function<void()> afterFrame;
};

// Frames the engine at real time (performance counter), at most Time::targetFrameRate frames a
// second (or the display's refresh, if lower), until it is asked to quit. Frames that would
// paint the same pixels are skipped; after a second with nothing but ambient decoration moving
// (the rest strays less than a 320th of the frame's height, blinks aside) it rests, waiting on
// events and running a frame every 100 ms, until something changes. While minimised it waits for
// window events instead.
void RunWindowed(Engine& engine, SdlBackend& backend, const WindowedLoop& loop = {});

}  // namespace engine
