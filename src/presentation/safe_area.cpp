#include "presentation/safe_area.h"

#include <algorithm>

#include "engine/render.h"
#include "engine/ui.h"

namespace zumbly {

void SafeAreaColumn::Fit() {
  auto* rt = GetComponent<engine::RectTransform>();
  engine::Canvas* canvas = rt ? rt->canvas() : nullptr;
  if (!canvas) return;
  const float s = canvas->scaleFactor();
  if (!(s > 0)) return;
  engine::Rect safe = engine::Screen::safeArea();  // pixels, origin at the bottom left
  if (bottomInset) {
    // Only what reaches over the safe area's own bottom edge takes room from it.
    const float held = std::clamp(bottomInset() - safe.y, 0.0f, safe.height);
    safe.y += held;
    safe.height -= held;
  }
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0.5f, 0.5f};
  rt->anchoredPosition = {(safe.x + safe.width * 0.5f) / s, (safe.y + safe.height * 0.5f) / s};
  rt->sizeDelta = {std::min(safe.width / s, maxWidth), safe.height / s};
}

}  // namespace zumbly
