// The page around the browser build: its canvas, its frame clock, the page being hidden, and
// the browser's own wishes. Only the browser build has these; the SDL backend is their one user.
#pragma once

#if defined(__EMSCRIPTEN__)

#include <cstdint>
#include <functional>
#include <optional>

namespace engine::web {

// The canvas's size in CSS pixels, and the device's pixels per CSS pixel.
void CanvasSize(int* cssWidth, int* cssHeight, double* deviceRatio);
// The frame size for a canvas: its CSS size times the device ratio, as long as the frame stays
// within a budget of pixels that the software renderer paints in time; beyond it, scaled down
// alike in x and y (the browser stretches the canvas back over its CSS size).
void FramePixels(int cssWidth, int cssHeight, double deviceRatio, int* width, int* height);
// Rows [y0, y1) of an RGBA frame of `width` x `height` onto the canvas.
void PutRows(const uint8_t* rgba, int width, int height, int y0, int y1);
// `rows` rows of `width` ARGB8888 pixels (B, G, R, A bytes in memory) as the canvas's RGBA bytes.
void ArgbToRgba(const uint8_t* from, int fromPitch, uint8_t* to, int toPitch, int width, int rows);
// Waits for the browser's next animation frame (the loop's pacing; the page stays responsive).
void WaitForNextFrame();
// Called with true when the page is hidden (another tab, the phone's home screen, the tab being
// closed) and with false when it is shown again. The page saves its files once it returns.
// An empty handler: no window is open to hear it.
void OnPageHidden(std::function<void(bool)> handler);
// Tells the page a frame is on the canvas (the tests read the count, the time of the first, and
// whether the loop is at rest: the board settled and nothing moving but a blink now and then).
void FramePresented(double frameMs, bool resting);
// The browser's prefers-reduced-motion: true for "reduce", false for "no-preference".
std::optional<bool> PrefersReducedMotion();

}  // namespace engine::web

#endif
