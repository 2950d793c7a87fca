#include "engine/web_page.h"

#if defined(__EMSCRIPTEN__)

#include <emscripten.h>
#include <emscripten/html5.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "engine/prefs.h"

namespace {

// The pixels of a 540 x 960 frame: a full board (80 pieces turning) is painted by the one
// thread within 8 ms at this size (web frame bench); a 1080 x 1920 frame takes about 30 ms.
constexpr double kPixelBudget = 540.0 * 960.0;

std::function<void(bool)>& HiddenHandler() {
  static std::function<void(bool)> handler;
  return handler;
}

}  // namespace

// clang-format off
// A threaded page's memory is shared (`shared` not 0), and a canvas takes no picture that looks
// at shared memory: the rows that changed are copied into a picture of the page's own. Otherwise
// the picture looks at the wasm memory itself; a memory that grew is a new buffer.
EM_JS(void, zumbly_web_put_rows, (const uint8_t* rgba, int width, int height, int y0, int y1, int shared), {
  var canvas = Module['canvas'];
  var page = Module['zumblyCanvas'] || (Module['zumblyCanvas'] = {});
  if (!page.context || page.canvas !== canvas) {
    page.context = canvas.getContext('2d', {alpha: false});
    page.canvas = canvas;
    page.image = null;
  }
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    y0 = 0;
    y1 = height;
  }
  if (shared) {
    if (!page.image || page.image.width !== width || page.image.height !== height) {
      page.image = new ImageData(width, height);
      y0 = 0;
      y1 = height;
    }
    page.image.data.set(HEAPU8.subarray(rgba + y0 * width * 4, rgba + y1 * width * 4), y0 * width * 4);
  } else if (!page.image || page.buffer !== HEAPU8.buffer || page.pointer !== rgba || page.image.width !== width ||
             page.image.height !== height) {
    page.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
    page.buffer = HEAPU8.buffer;
    page.pointer = rgba;
  }
  page.context.putImageData(page.image, 0, 0, 0, y0, width, y1 - y0);
});

EM_ASYNC_JS(void, zumbly_web_next_frame, (), {
  await new Promise(function(resolve) {
    // A hidden page gets no animation frames; a timer keeps the loop turning slowly there.
    if (document.hidden) setTimeout(resolve, 100);
    else requestAnimationFrame(function() { resolve(); });
  });
});

EM_JS(void, zumbly_web_frame_presented, (double frameMs, int resting), {
  var stats = Module['zumblyFrames'] || (Module['zumblyFrames'] = {count: 0, firstMs: -1, recent: []});
  if (stats.count === 0) stats.firstMs = performance.now();
  stats.count++;
  stats.resting = resting !== 0;
  stats.recent.push(frameMs);
  if (stats.recent.length > 240) stats.recent.shift();
});

EM_JS(int, zumbly_web_reduced_motion, (), {
  if (typeof matchMedia !== 'function') return -1;
  if (matchMedia('(prefers-reduced-motion: reduce)').matches) return 1;
  if (matchMedia('(prefers-reduced-motion: no-preference)').matches) return 0;
  return -1;
});
// clang-format on

extern "C" {
// The page calls this from its visibilitychange and pagehide handlers, then saves its files.
// 1: a window took the news; 0: none is open (the program has ended, or not begun).
EMSCRIPTEN_KEEPALIVE int zumbly_web_page_hidden(int hidden) {
  if (!HiddenHandler()) return 0;
  HiddenHandler()(hidden != 0);
  return 1;
}

// For the page's tests and the developer's console: a stored preference as text ("" when
// missing), and one set (written out with the others when the page is next hidden).
EMSCRIPTEN_KEEPALIVE const char* zumbly_web_pref(const char* key) {
  static std::string value;
  value = key ? engine::PlayerPrefs::GetString(key, "") : "";
  return value.c_str();
}
EMSCRIPTEN_KEEPALIVE int zumbly_web_pref_int(const char* key, int missing) {
  return key ? engine::PlayerPrefs::GetInt(key, missing) : missing;
}
EMSCRIPTEN_KEEPALIVE void zumbly_web_set_pref_int(const char* key, int value) {
  if (key) engine::PlayerPrefs::SetInt(key, value);
  engine::PlayerPrefs::Save();
}
}

namespace engine::web {

void CanvasSize(int* cssWidth, int* cssHeight, double* deviceRatio) {
  double w = 0, h = 0;
  if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w < 1 || h < 1) {
    w = 540;
    h = 960;
  }
  *cssWidth = static_cast<int>(std::lround(w));
  *cssHeight = static_cast<int>(std::lround(h));
  const double ratio = emscripten_get_device_pixel_ratio();
  *deviceRatio = ratio > 0 ? ratio : 1.0;
}

void FramePixels(int cssWidth, int cssHeight, double deviceRatio, int* width, int* height) {
  const double w = std::max(1, cssWidth), h = std::max(1, cssHeight);
  double scale = std::max(deviceRatio, 1.0);
  if (w * h * scale * scale > kPixelBudget) scale = std::max(1.0, std::sqrt(kPixelBudget / (w * h)));
  *width = std::max(1, static_cast<int>(std::lround(w * scale)));
  *height = std::max(1, static_cast<int>(std::lround(h * scale)));
}

void PutRows(const uint8_t* rgba, int width, int height, int y0, int y1) {
#if defined(__EMSCRIPTEN_PTHREADS__)
  constexpr int kSharedMemory = 1;
#else
  constexpr int kSharedMemory = 0;
#endif
  if (y1 > y0) zumbly_web_put_rows(rgba, width, height, y0, y1, kSharedMemory);
}

// Every changed row of the frame goes through here once a frame. For a phone's 489 x 1059 frame
// SDL's general converter took 2.3 ms on one thread, this shuffle of four pixels at a time 0.7 ms
// (measured side by side under node on a busy machine).
void ArgbToRgba(const uint8_t* from, int fromPitch, uint8_t* to, int toPitch, int width, int rows) {
  for (int y = 0; y < rows; ++y) {
    const uint8_t* s = from + static_cast<ptrdiff_t>(y) * fromPitch;
    uint8_t* d = to + static_cast<ptrdiff_t>(y) * toPitch;
    int x = 0;
#if defined(__wasm_simd128__)
    for (; x + 4 <= width; x += 4) {
      const v128_t v = wasm_v128_load(s + x * 4);
      wasm_v128_store(d + x * 4, wasm_i8x16_shuffle(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15));
    }
#endif
    for (; x < width; ++x) {
      d[x * 4 + 0] = s[x * 4 + 2];
      d[x * 4 + 1] = s[x * 4 + 1];
      d[x * 4 + 2] = s[x * 4 + 0];
      d[x * 4 + 3] = s[x * 4 + 3];
    }
  }
}

void WaitForNextFrame() { zumbly_web_next_frame(); }

void OnPageHidden(std::function<void(bool)> handler) { HiddenHandler() = std::move(handler); }

void FramePresented(double frameMs, bool resting) { zumbly_web_frame_presented(frameMs, resting ? 1 : 0); }

std::optional<bool> PrefersReducedMotion() {
  const int wish = zumbly_web_reduced_motion();
  if (wish < 0) return std::nullopt;
  return wish == 1;
}

}  // namespace engine::web

#endif
