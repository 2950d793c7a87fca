/*
 * Scales the object evenly by the smallest of 1 and the two canvas-to-panel ratios: 1000 units on
 * an 800-wide canvas give 0.8 if the height fits.
 */
#include "presentation/screen_fit.h"

#include <algorithm>

#include "engine/ui.h"

namespace zumbly {

void FitToCanvas::Fit() {
  auto* rt = GetComponent<engine::RectTransform>();
  engine::Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas || width <= 0 || height <= 0) return;
  engine::Rect r = canvas->canvasRect();
  float s = std::min({1.0f, r.width / width, r.height / height});
  transform()->SetLocalScale({s, s, 1});  // the same value again changes nothing
}

}  // namespace zumbly
