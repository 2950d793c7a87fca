// The SDL window: opening it, its events, the run loop, reading the frame back.
#include "engine/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/paint_threads.h"
#include "engine/sdl_draw.h"
#include "engine/time.h"
#include "engine/web_page.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/html5.h>
#endif

namespace engine {

SdlBackend::SdlBackend(Engine& engine, const SdlOptions& options) : engine_(engine), options_(options) {}

std::unique_ptr<SdlBackend> SdlBackend::Create(Engine& engine, const SdlOptions& options, std::string* why) {
  std::unique_ptr<SdlBackend> b(new SdlBackend(engine, options));
  std::string reason;
  // The caller says what it does instead, in its own words and in one line, so nothing is
  // logged here.
  if (!b->Open(&reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  engine.SetBackend(b.get());
  return b;
}

bool SdlBackend::Open(std::string* why) {
#if defined(__EMSCRIPTEN__)
  // The page's canvas is the window: there is no display server to look for. Touches arrive as
  // fingers (see HandleEvent), not also as a mouse.
  const bool chosenHere = false;
  const char* x11 = nullptr;
  const char* wayland = nullptr;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  Log::SetEcho(true, true);  // the browser's console is the page's log: notes go there too
#else
  if (options_.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Without a display server SDL would try every driver and fail late; say so plainly instead.
  const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
  bool wantsOffscreen = driver && std::strcmp(driver, "offscreen") == 0;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wantsOffscreen && !x11 && !wayland) {
    *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  // Left to choose, SDL falls back to its offscreen driver when the named display cannot be
  // reached, and the game would play on in a window nobody sees. Only the display servers the
  // environment names are tried.
  bool chosenHere = !driver;
  if (chosenHere) SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
#endif
  // A touch screen game: the mouse is the finger, and touches already arrive as the mouse.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, options_.linearFiltering ? "linear" : "nearest");
  // The window's pixels go straight to the display; otherwise SDL would present them through an
  // OpenGL texture (a software GL on machines without a GPU), which costs more than our drawing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int init = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (chosenHere) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (init < 0) {
    if (chosenHere)
      *why = x11 ? fmt::format("cannot reach the display DISPLAY={}", x11)
                 : fmt::format("cannot reach the display WAYLAND_DISPLAY={}", wayland);
    else
      *why = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  videoInitialised_ = true;
  Uint32 flags = (options_.fitDisplay ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) | (options_.resizable ? SDL_WINDOW_RESIZABLE : 0);
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, flags);
  if (!window_) {
    *why = std::string("SDL window: ") + SDL_GetError();
    return false;
  }
#if defined(__EMSCRIPTEN__)
  // The page sizes the canvas; the question still comes, since the caller opens its data with it.
  if (options_.fitDisplay && options_.chosenSize) options_.chosenSize();
#else
  if (options_.fitDisplay) FitToDisplay();
#endif
  cache_ = std::make_unique<SdlDrawCache>();
  // Room for the draws of a full board with its effects and interface, so frames of play do not
  // grow the lists as the board fills.
  for (std::vector<DrawCommand>* list : {&commands_, &previous_}) list->reserve(kDrawsAtStart);
  for (std::vector<std::pair<int, int>>* list : {&rows_, &previousRows_}) list->reserve(kDrawsAtStart);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  const int threads = 1;  // the single-threaded page paints on its one thread
#else
  int threads = options_.paintThreads > 0 ? options_.paintThreads
                                          : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
#endif
  painter_ = std::make_unique<BandPainter>(threads);
  if (!MakeFrame(why)) return false;
  PresentFirstFrame();
#if defined(__EMSCRIPTEN__)
  // The page going away is the phone's going to the background: the board and the settings are
  // saved at once, before the page writes its files out, since no later frame may come.
  web::OnPageHidden([this](bool hidden) {
    if (hidden && pointerDown_) {
      pointerDown_ = false;
      ReportPointer();
    }
    SetFocus(!hidden);
    SetPause(hidden);
  });
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false,
                                 [](int, const EmscriptenUiEvent*, void* self) -> EM_BOOL {
                                   static_cast<SdlBackend*>(self)->canvasResized_ = true;
                                   return false;
                                 });
#endif
  // Whatever the window said while it was being made (shown, maybe hidden and shown again) is
  // its birth, not the player leaving, so it must not reach the game as a pause.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_WINDOWEVENT);
  Screen::SetSize(width_, height_);
  // SDL starts with text input on, which would send every key to an input method; it is on only
  // while a text field edits.
  SDL_StopTextInput();
  Input::SetTextInputHandler([this](bool on, Rect screen) { SetTextInput(on, screen); });
  return true;
}

// Screen pixels (y up) to the window's coordinates (y down), for the input method's window.
void SdlBackend::SetTextInput(bool on, Rect screen) {
  if (!on) {
    SDL_StopTextInput();
    return;
  }
  const float sx = width_ > 0 ? static_cast<float>(windowWidth_) / static_cast<float>(width_) : 1.0f;
  const float sy = height_ > 0 ? static_cast<float>(windowHeight_) / static_cast<float>(height_) : 1.0f;
  SDL_Rect r{static_cast<int>(screen.x * sx), static_cast<int>((static_cast<float>(height_) - screen.y - screen.height) * sy),
             static_cast<int>(screen.width * sx), static_cast<int>(screen.height * sy)};
  SDL_SetTextInputRect(&r);
  SDL_StartTextInput();
}

// ------------------------------------------------------------------ fitting the display

WindowSize FitWindow(WindowSize usable, WindowBorders b, WindowSize wanted, float aspect) {
  // Below this the labels stop being readable; a display smaller still gets what it has.
  constexpr int kMinWidth = 270, kMinHeight = 480;
  if (!(aspect > 0)) aspect = 9.0f / 16.0f;
  const int availW = std::max(1, usable.width - b.left - b.right);
  const int availH = std::max(1, usable.height - b.top - b.bottom);
  double w = 0, h = 0;
  if (wanted.width > 0 && wanted.height > 0) {
    w = wanted.width;
    h = wanted.height;
    double shrink = std::min({1.0, availW / w, availH / h});
    w = std::max<double>(w * shrink, std::min(kMinWidth, availW));
    h = std::max<double>(h * shrink, std::min(kMinHeight, availH));
  } else {
    h = std::min<double>(availH, availW / aspect);
    w = h * aspect;
  }
  return {std::clamp(static_cast<int>(w), 1, availW), std::clamp(static_cast<int>(h), 1, availH)};
}

// The window opens hidden at the size it will keep: the largest that fits (or the player's own),
// inside the part of the display that panels and docks leave free, then shows. The decorations
// are known only once the window manager has framed the window, so the first fit guesses a title
// bar and a second one corrects it.
void SdlBackend::FitToDisplay() {
  WindowSize wanted{options_.width, options_.height};
  if (options_.chosenSize) {
    auto [w, h] = options_.chosenSize();
    wanted = {w, h};
  }
  int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(display, &area) != 0 && SDL_GetDisplayBounds(display, &area) != 0) {
    if (wanted.width > 0 && wanted.height > 0) SDL_SetWindowSize(window_, wanted.width, wanted.height);
    SDL_ShowWindow(window_);
    return;
  }
  const WindowSize usable{area.w, area.h};
  auto place = [&](WindowBorders b) {
    WindowSize s = FitWindow(usable, b, wanted, options_.fitAspect);
    SDL_SetWindowSize(window_, s.width, s.height);
    int availW = area.w - b.left - b.right, availH = area.h - b.top - b.bottom;
    SDL_SetWindowPosition(window_, area.x + b.left + std::max(0, (availW - s.width) / 2),
                          area.y + b.top + std::max(0, (availH - s.height) / 2));
  };
  WindowBorders guess{32, 0, 0, 0};
  place(guess);
  SDL_ShowWindow(window_);
  SDL_PumpEvents();
  WindowBorders real;
  if (SDL_GetWindowBordersSize(window_, &real.top, &real.left, &real.bottom, &real.right) == 0 &&
      (real.top != guess.top || real.left != guess.left || real.bottom != guess.bottom || real.right != guess.right))
    place(real);
}

// The backdrop colour at once, before the scenes and their art are made.
void SdlBackend::PresentFirstFrame() {
  const Color c = options_.firstFrame;
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  SDL_FillRect(frame_, nullptr, SDL_MapRGBA(frame_->format, byte(c.r), byte(c.g), byte(c.b), 255));
  Present();
  paintedInWindow_ = false;
  readBackFrame_ = -1;
  repaintAll_ = true;  // the frame holds none of the last drawn frame now
}

// We draw into a surface of our own, always ARGB, with SDL's software renderer on it, and copy it
// to the window when done: the frame is the same on every machine whatever the window's format,
// and our rasterizer can write into it directly.
bool SdlBackend::MakeFrame(std::string* why) {
  DropFrame();
#if defined(__EMSCRIPTEN__)
  // The canvas fills the page (its CSS size); the frame has the device's pixels within the
  // painting budget, and SDL's window (its mouse coordinates) has the frame's size.
  int cssW = 0, cssH = 0;
  double ratio = 1;
  web::CanvasSize(&cssW, &cssH, &ratio);
  web::FramePixels(cssW, cssH, ratio, &width_, &height_);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w != width_ || h != height_) SDL_SetWindowSize(window_, width_, height_);
  windowWidth_ = width_;
  windowHeight_ = height_;
  canvasPixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
#else
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  width_ = ws ? ws->w : windowWidth_;
  height_ = ws ? ws->h : windowHeight_;
#endif
  frame_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width_), std::max(1, height_), 32, SDL_PIXELFORMAT_ARGB8888);
  if (frame_) renderer_ = SDL_CreateSoftwareRenderer(frame_);
  if (!frame_ || !renderer_) {
    if (why) *why = std::string("SDL software renderer: ") + SDL_GetError();
    return false;
  }
  SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE);
  readBackFrame_ = -1;
  repaintAll_ = true;
  return true;
}

void SdlBackend::DropFrame() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (frame_) SDL_FreeSurface(frame_);
  renderer_ = nullptr;
  frame_ = nullptr;
}

SDL_Surface* SdlBackend::WindowPixels() {
#if defined(__EMSCRIPTEN__)
  return nullptr;  // the canvas takes RGBA rows (Present)
#endif
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  if (!ws || !ws->pixels || SDL_MUSTLOCK(ws) || ws->w != width_ || ws->h != height_ || ws->pitch % 4 != 0) return nullptr;
  const SDL_PixelFormat* f = ws->format;
  // XRGB or ARGB: the frame's bytes as they are.
  if (f->BytesPerPixel != 4 || f->Rmask != 0x00FF0000u || f->Gmask != 0x0000FF00u || f->Bmask != 0x000000FFu) return nullptr;
  return ws;
}

void SdlBackend::Present(const std::vector<uint8_t>* bands) {
#if defined(__EMSCRIPTEN__)
  // The canvas wants RGBA bytes: the rows that changed are converted and put there.
  const size_t pitch = static_cast<size_t>(width_) * 4;
  auto put = [&](int y0, int y1) {
    const auto* from = static_cast<const uint8_t*>(frame_->pixels) + static_cast<size_t>(y0) * static_cast<size_t>(frame_->pitch);
    web::ArgbToRgba(from, frame_->pitch, canvasPixels_.data() + static_cast<size_t>(y0) * pitch, static_cast<int>(pitch),
                    width_, y1 - y0);
    web::PutRows(canvasPixels_.data(), width_, height_, y0, y1);
  };
  if (!bands) {
    put(0, height_);
    return;
  }
  for (size_t b = 0; b < bands->size(); ++b) {
    if (!(*bands)[b]) continue;
    const int y0 = static_cast<int>(b) * BandPainter::kBandRows;
    while (b + 1 < bands->size() && (*bands)[b + 1]) ++b;
    put(y0, std::min(height_, (static_cast<int>(b) + 1) * BandPainter::kBandRows));
  }
  return;
#endif
  (void)bands;
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  if (!ws) return;
  SDL_BlitSurface(frame_, nullptr, ws, nullptr);
  SDL_UpdateWindowSurface(window_);
}

SdlBackend::~SdlBackend() {
  if (engine_.backend() == this) engine_.SetBackend(nullptr);
  if (window_) Input::SetTextInputHandler({});
#if defined(__EMSCRIPTEN__)
  // The page outlives the window (the frame benchmark ends, the page stays open): its hidden and
  // resize events must find nothing of this backend. Clearing a window's resize callback clears
  // SDL's as well, which SDL_DestroyWindow below would do anyway.
  if (window_) {
    web::OnPageHidden({});
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
  }
#endif
  painter_.reset();
  cache_.reset();
  DropFrame();
  if (window_) SDL_DestroyWindow(window_);
  if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// ------------------------------------------------------------------ size

void SdlBackend::UpdateSize() {
  int oldW = width_, oldH = height_;
  std::string why;
  if (!MakeFrame(&why)) {
    Log::Error("window resized but the frame could not follow: {}", why);
    return;
  }
  Screen::SetSize(width_, height_);
  if (width_ != oldW || height_ != oldH) screenSizeChanged_.Invoke(width_, height_);
}

void SdlBackend::SetWindowSize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

// ------------------------------------------------------------------ events

void SdlBackend::PollInput() {
  closeHandled_ = false;
#if defined(__EMSCRIPTEN__)
  if (canvasResized_) {
    canvasResized_ = false;
    UpdateSize();
  }
#endif
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
}

// Every press, release and move goes to the input queue as it comes, so a tap that starts and
// ends between two frames is still a tap.
void SdlBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // The window's own close comes first with its close event, already handled; any other
      // quit (the session ending, a signal) leaves at once, saving on the way.
      if (!closeHandled_) Quit();
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(e);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || finger_) break;  // the finger itself says it
      pointer_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      ReportPointer();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || finger_) break;
      if (e.button.button == SDL_BUTTON_LEFT) {
        pointer_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        pointerDown_ = (e.type == SDL_MOUSEBUTTONDOWN);
        ReportPointer();
      }
      break;
    // The first finger on the screen is the touch, as the mouse is; others wait until it lifts.
    case SDL_FINGERDOWN:
      if (finger_) break;
      finger_ = true;
      fingerId_ = e.tfinger.fingerId;
      pointer_ = {e.tfinger.x * static_cast<float>(windowWidth_), e.tfinger.y * static_cast<float>(windowHeight_)};
      pointerDown_ = true;
      ReportPointer();
      break;
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      if (!finger_ || e.tfinger.fingerId != fingerId_) break;
      pointer_ = {e.tfinger.x * static_cast<float>(windowWidth_), e.tfinger.y * static_cast<float>(windowHeight_)};
      if (e.type == SDL_FINGERUP) {
        finger_ = false;
        pointerDown_ = false;
      }
      ReportPointer();
      break;
    case SDL_KEYDOWN:
      if (Input::textInputActive()) HandleTextKey(e);
      else if (!e.key.repeat) keyPressed_.Invoke(static_cast<int>(e.key.keysym.sym));
      break;
    case SDL_TEXTINPUT:
      Input::SetComposition({});
      Input::AddTextEvent({TextEdit::Insert, e.text.text});
      break;
    case SDL_TEXTEDITING:
      Input::SetComposition(e.edit.text);
      break;
    default:
      break;
  }
}

// While a field edits, keys edit its text and reach none of the game's key handlers (Escape
// cancels the edit and pauses nothing, P types a p). Held editing keys repeat.
void SdlBackend::HandleTextKey(const SDL_Event& e) {
  const SDL_Keycode key = e.key.keysym.sym;
  const bool repeat = e.key.repeat != 0;
  auto send = [](TextEdit edit) { Input::AddTextEvent({edit, {}}); };
  switch (key) {
    case SDLK_BACKSPACE: send(TextEdit::Backspace); break;
    case SDLK_DELETE: send(TextEdit::Delete); break;
    case SDLK_LEFT: send(TextEdit::Left); break;
    case SDLK_RIGHT: send(TextEdit::Right); break;
    case SDLK_HOME: send(TextEdit::Home); break;
    case SDLK_END: send(TextEdit::End); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (!repeat) send(TextEdit::Submit);
      break;
    case SDLK_ESCAPE:
      if (!repeat) send(TextEdit::Cancel);
      break;
    case SDLK_v:
      if (!repeat && (e.key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
        char* clip = SDL_GetClipboardText();
        if (clip) Input::AddTextEvent({TextEdit::Insert, clip});  // the field drops line breaks and controls
        SDL_free(clip);
      }
      break;
    default:
      break;
  }
}

// Window coordinates (y down) to screen pixels (y up, bottom row 0), as ReadPixel reads them.
void SdlBackend::ReportPointer() {
  float sx = windowWidth_ > 0 ? static_cast<float>(width_) / static_cast<float>(windowWidth_) : 1.0f;
  float sy = windowHeight_ > 0 ? static_cast<float>(height_) / static_cast<float>(windowHeight_) : 1.0f;
  Input::SetPointer({pointer_.x * sx, static_cast<float>(height_ - 1) - pointer_.y * sy}, pointerDown_);
}

void SdlBackend::HandleWindowEvent(const SDL_Event& e) {
  switch (e.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      UpdateSize();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // The display may have lost what the window showed: the next frame goes out whole.
      repaintAll_ = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimized_ = true;
      SetPause(true);
      SetFocus(false);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      minimized_ = false;
      repaint_ = true;
      SetPause(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // A finger cannot stay down on a window the player left: end the touch where it was.
      if (pointerDown_) {
        pointerDown_ = false;
        ReportPointer();
      }
      SetFocus(false);
      SetPause(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      minimized_ = false;  // some window managers restore through focus alone
      SetPause(false);
      SetFocus(true);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      RequestClose();
      break;
    default:
      break;
  }
}

// On a desktop the player leaves the game by minimising it or by turning to another window; both
// are the phone's going to the background, so the board is saved either way.
void SdlBackend::SetPause(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  engine_.SendApplicationPause(paused);
}

void SdlBackend::SetFocus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  engine_.SendApplicationFocus(focused);
}

void SdlBackend::RequestClose() {
  closeHandled_ = true;
  if (onCloseRequested && onCloseRequested()) return;
  Quit();
}

void SdlBackend::Quit() {
  if (quitSent_) return;
  quitSent_ = true;
  engine_.SendApplicationQuit();
  engine_.RequestQuit();
}

// ------------------------------------------------------------------ read-back

const std::vector<uint8_t>& SdlBackend::ReadPixels() {
  if (readBackFrame_ == framesDrawn_ && readBack_.size() == static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4)
    return readBack_;
  readBack_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
  // The last frame is in the window's pixels when it was painted there (their alpha, unused by
  // the window, is the frame's: opaque).
  SDL_Surface* window = paintedInWindow_ ? WindowPixels() : nullptr;
  int failed = window ? SDL_ConvertPixels(width_, height_, SDL_PIXELFORMAT_ARGB8888, window->pixels, window->pitch,
                                          SDL_PIXELFORMAT_RGBA32, readBack_.data(), width_ * 4)
                      : SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, readBack_.data(), width_ * 4);
  if (failed != 0) Log::Warning("could not read the frame back: {}", SDL_GetError());
  readBackFrame_ = framesDrawn_;
  return readBack_;
}

Pixel SdlBackend::ReadPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const std::vector<uint8_t>& px = ReadPixels();
  size_t i = (static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

bool SdlBackend::SaveScreenshot(const std::string& pngPath) {
  const std::vector<uint8_t>& px = ReadPixels();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(px.data()), width_, height_, 32, width_ * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    Log::Warning("screenshot '{}' not taken: {}", pngPath, SDL_GetError());
    return false;
  }
  bool ok = IMG_SavePNG(s, pngPath.c_str()) == 0;
  if (!ok) Log::Warning("screenshot '{}' not written: {}", pngPath, IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

// ------------------------------------------------------------------ run loop

// SDL's wait blocks on the display connection where the driver has one (X11, Wayland); where it
// has none (the offscreen driver) it would poll every millisecond, so there we sleep the time
// out and look once.
bool SdlBackend::WaitForEvent(uint32_t timeoutMs) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "offscreen") == 0) {
    SDL_Delay(timeoutMs);
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
  }
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs)) == 1;
}

int SdlBackend::refreshRate() const {
  SDL_DisplayMode mode{};
  if (!window_ || SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
  return std::max(0, mode.refresh_rate);
}

// The frame is copied to the window's own pixels, which SDL 2 presents without a vertical-sync
// option; frames are paced to the display's refresh instead (or the engine's rate, if lower).
//
// At rest the loop stops spinning. A frame that draws what the last painted one drew is not
// painted; once nothing but ambient decoration has changed for a second (the board settled, no
// tween or popup moving, no input), the loop waits for an event, waking every
// kRestTickMs to run one frame so that timers go on (a blink, a wait in a routine). Any event,
// or changes on several ticks in a row (something moving by itself), bring back full speed.
//
// Settled pieces need not be asleep: a heap rocking against a wall keeps every piece in it awake
// for minutes, each swaying by a pixel or so, to and fro. Draws that stay within kStillHair of
// where they stood are no motion (SetStillHair), and at rest such a frame is not painted either.
// A draw that changes its look where it stands (a blink) is no motion either, unless it does so
// on several frames in a row (a fade, a count): a board full of pieces blinks every few frames.
void RunWindowed(Engine& engine, SdlBackend& backend, const WindowedLoop& loop) {
  constexpr int kRestAfterFrames = 60;
  constexpr Uint32 kRestTickMs = 100;
  constexpr int kMotionTicks = 3;
  constexpr float kStillHair = 1.0f / 320;  // of the frame's height: three pixels at 960 rows
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const bool scripted = static_cast<bool>(loop.clock);
  const bool mayRest = !scripted || static_cast<bool>(loop.restWait);
  auto waitForEvent = [&](Uint32 ms) { return loop.restWait ? loop.restWait(ms) : backend.WaitForEvent(ms); };
  auto now = [&loop, freq] {
    return loop.clock ? loop.clock() : static_cast<double>(SDL_GetPerformanceCounter()) / freq;
  };
  const double step = loop.fixedFrame;
  // A turn that comes a hair early still runs its frame, so that the game's frames and the
  // turns do not beat against each other (one turn with none, the next with two); the time
  // lent is paid back by the turns after.
  const double early = step / 4;
  backend.SetSkipUnchangedFrames(true);
  backend.SetStillHair(kStillHair);
  const int refresh = backend.refreshRate();
  double last = now();
  double owed = 0;  // wall time not yet run as fixed frames
  int quietFrames = 0;
  int changedTicks = 0;  // resting ticks in a row that changed something
  int restyledFrames = 0;  // frames in a row whose draws changed their look in place
  bool resting = false;
  while (!engine.quitRequested()) {
    if (backend.minimized() && !scripted) {
      // Nothing is drawn while minimised; wait for the window to come back.
      SDL_WaitEventTimeout(nullptr, 100);
    } else if (resting && waitForEvent(kRestTickMs)) {
      // The player is back (or the window manager has news): full speed, decoration and all.
      resting = false;
      quietFrames = 0;
      changedTicks = 0;
      backend.SetAmbientFrozen(false);
    }
    const double turn = now();
    const double elapsed = std::max(0.0, turn - last);
    last = turn;
    if (step > 0) {
      // A stall (the window dragged, the machine busy) is not caught up beyond what one frame
      // of the wall-clock loop may hold: the game slows down instead of racing.
      owed = std::min(owed + elapsed, static_cast<double>(engine.timeState().maximumDelta));
      int frames = 0;
      while (owed + early >= step) {
        owed -= step;
        ++frames;
      }
      for (int i = 0; i < frames && !engine.quitRequested(); ++i) {
        if (loop.beforeFrame) loop.beforeFrame();
        engine.Frame(static_cast<float>(step), i + 1 == frames);
        if (loop.afterFrame) loop.afterFrame();
      }
      if (frames == 0) {
        // Nothing ran, so nothing changed: wait for the next frame.
        if (!scripted) {
          const double left = step - owed - (now() - turn);
          if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
        }
        continue;
      }
    } else {
      if (loop.beforeFrame) loop.beforeFrame();
      engine.Frame(static_cast<float>(elapsed));
      if (loop.afterFrame) loop.afterFrame();
    }
    const FrameChange& change = backend.lastChange();
    restyledFrames = change.restyled ? restyledFrames + 1 : 0;
    if (change.moved || (resting ? change.restyled : restyledFrames >= kMotionTicks)) {
      // At rest, a change now and then (a piece blinking) is painted and the rest goes on;
      // changes on several ticks in a row are motion, which gets full speed. The decoration
      // stays still until the player is back.
      if (resting && ++changedTicks < kMotionTicks) continue;
      resting = false;
      quietFrames = 0;
      changedTicks = 0;
    } else if (resting) {
      changedTicks = 0;
    } else if (++quietFrames >= kRestAfterFrames && mayRest) {
      resting = true;
      backend.SetAmbientFrozen(true);
    }
#if defined(__EMSCRIPTEN__)
    // The browser paces the loop: one turn an animation frame, and the page gets its own turn.
    if (!resting) web::WaitForNextFrame();
    web::FramePresented((now() - turn) * 1000.0, resting);
    continue;
#endif
    if (resting || scripted) continue;  // the wait above paces the resting loop
    int fps = Time::targetFrameRate();
    if (refresh > 0 && (fps <= 0 || refresh < fps)) fps = refresh;
    double left = fps > 0 ? 1.0 / fps - (now() - turn) : 0.0;
    // On fixed frames the turn also waits for the next frame to be due.
    if (step > 0) left = std::max(left, step - owed - (now() - turn));
    if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
  }
}

}  // namespace engine

static_assert(engine::SdlBackend::kKeyEscape == SDLK_ESCAPE && engine::SdlBackend::kKeyF12 == SDLK_F12,
              "the key codes named in the header are SDL's");
