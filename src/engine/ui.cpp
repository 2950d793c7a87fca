/*
 * Lays out interface rectangles, finds the graphic under a point and turns touches into button
 * presses. Canvases enter a shared list in Awake and leave it in OnDestroy; hit tests walk that
 * list in drawing order. A rectangle is worked out afresh on each request by climbing through its
 * parents to the canvas, then scaled to screen pixels. Process needs the frame's input already
 * polled: it remembers the control where the first touch began and presses it only if the touch
 * ends there too.
 */
#include "engine/ui.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/input.h"

namespace engine {

namespace {
std::vector<Canvas*>& Canvases() {
  static std::vector<Canvas*> all;
  return all;
}
// Shared by all of EventSystem and not owning: pressed lasts from touch down to release, selected
// is what callers can read or replace.
struct PointerState {
  Selectable* pressed = nullptr;
  GameObject* selected = nullptr;
};
PointerState g_pointer;

// Parents are added before their children, the order in which Raycast lets the last hit win. An
// inactive object ends the descent, hiding its whole subtree.
void CollectGraphics(GameObject* g, std::vector<Graphic*>& out) {
  if (!g->activeInHierarchy()) return;
  for (const auto& c : g->components())
    if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->isActiveAndEnabled() && gr->raycastTarget) out.push_back(gr);
  for (Transform* child : g->transform()->children()) CollectGraphics(child->gameObject(), out);
}
}  // namespace

// ------------------------------------------------------------------ canvas

float Canvas::scaleFactor() const {
  float byHeight = referenceResolution.y > 0 ? static_cast<float>(Screen::height()) / referenceResolution.y : 1.0f;
  if (!fitReferenceInside || referenceResolution.x <= 0) return byHeight;
  // For a 1080 x 1920 reference on a 1080 x 2400 screen the height ratio is 1.25 and the width
  // ratio 1. Fitting picks 1, giving a 1080 x 2400 canvas; by height alone it would be 864 x 1920.
  return std::min(byHeight, static_cast<float>(Screen::width()) / referenceResolution.x);
}

Rect Canvas::canvasRect() const {
  float s = scaleFactor();
  return {0, 0, static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

void Canvas::Awake() { Canvases().push_back(this); }
void Canvas::OnDestroy() { std::erase(Canvases(), this); }
const std::vector<Canvas*>& Canvas::All() { return Canvases(); }

// A stable insertion sort: a handful of canvases, and std::stable_sort would take a buffer from
// the heap on every frame.
void Canvas::InDrawingOrder(std::vector<Canvas*>& out) {
  out.assign(Canvases().begin(), Canvases().end());
  for (size_t i = 1; i < out.size(); ++i) {
    Canvas* c = out[i];
    size_t j = i;
    // The strict comparison leaves equal sorting orders as they registered: 2, 0, 2 becomes 0, 2,
    // 2 with the two 2s unswapped.
    for (; j > 0 && out[j - 1]->sortingOrder > c->sortingOrder; --j) out[j] = out[j - 1];
    out[j] = c;
  }
}

// ------------------------------------------------------------------ rect transform

Canvas* RectTransform::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

Rect RectTransform::rect() const {
  // A canvas's own object fills the canvas whatever its anchors say, which also ends the recursion
  // through the parents.
  if (Canvas* own = GetComponent<Canvas>()) return own->canvasRect();
  Rect pr{};
  const Transform* parent = transform()->parent();
  if (parent) {
    if (auto* prt = parent->gameObject()->GetComponent<RectTransform>()) pr = prt->rect();
    else if (auto* pc = parent->gameObject()->GetComponentInParent<Canvas>()) pr = pc->canvasRect();
  } else if (Canvas* c = canvas()) {
    pr = c->canvasRect();
  }
  // The parent's rectangle is already scaled; this element's own numbers (offset, size) are in
  // its parent's units, so they scale with every ancestor up to the canvas, and the element's
  // own scale then works about its pivot.
  Vector3 ps{1, 1, 1};
  for (const Transform* t = transform()->parent(); t && !t->gameObject()->GetComponent<Canvas>(); t = t->parent()) {
    Vector3 q = t->localScale();
    ps = {ps.x * q.x, ps.y * q.y, 1};
  }
  Vector2 amin{pr.x + anchorMin.x * pr.width, pr.y + anchorMin.y * pr.height};
  Vector2 amax{pr.x + anchorMax.x * pr.width, pr.y + anchorMax.y * pr.height};
  // Anchors that coincide make sizeDelta the whole size; anchors apart make it an addition to the
  // span. In a parent 1000 wide, anchors 0 and 1 with sizeDelta -40 give 960.
  Vector2 size{(amax.x - amin.x) + sizeDelta.x * ps.x, (amax.y - amin.y) + sizeDelta.y * ps.y};
  Vector2 ref{amin.x + (amax.x - amin.x) * pivot.x, amin.y + (amax.y - amin.y) * pivot.y};
  Vector2 pos{ref.x + anchoredPosition.x * ps.x, ref.y + anchoredPosition.y * ps.y};
  Vector3 own = transform()->localScale();
  float w = size.x * own.x, h = size.y * own.y;
  // In a 1000-wide parent at x 0, with anchors and pivot at 0.5, offset 10 and width 100, the
  // pivot sits at 510 and the left edge at 460. An own scale of 2 moves the edge to 410 and leaves
  // the pivot alone.
  return {pos.x - pivot.x * w, pos.y - pivot.y * h, w, h};
}

Vector2 RectTransform::pivotPosition() const {
  Rect r = rect();
  return {r.x + pivot.x * r.width, r.y + pivot.y * r.height};
}

Rect RectTransform::ScreenRect() const {
  Rect r = rect();
  float s = canvas() ? canvas()->scaleFactor() : 1.0f;
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Vector3 RectTransform::ScreenPosition() const {
  Vector2 p = pivotPosition();
  float s = canvas() ? canvas()->scaleFactor() : 1.0f;
  return {p.x * s, p.y * s, 0};
}

void RectTransform::SetScreenPosition(Vector3 screen) {
  float s = canvas() ? canvas()->scaleFactor() : 1.0f;
  Vector2 want{screen.x / s, screen.y / s};
  Vector2 now = pivotPosition();
  anchoredPosition = anchoredPosition + (want - now);
}

// ------------------------------------------------------------------ widgets

Vector2 Image::PreferredSize() const { return sprite ? Vector2{sprite->rect.width, sprite->rect.height} : Vector2{}; }

void Image::SetNativeSize() {
  // Without a sprite the preferred size is zero, so the element collapses to nothing between
  // coinciding anchors.
  if (auto* rt = rectTransform()) rt->sizeDelta = PreferredSize();
}

void Selectable::OnDisable() {
  // A control disabled in mid-press gives up the press, so the release does nothing even if it is
  // enabled again by then.
  if (g_pointer.pressed == this) g_pointer.pressed = nullptr;
}

void Button::Press() {
  // Checked again here because the button may have changed since the touch began.
  if (interactable && isActiveAndEnabled()) onClick_.Invoke();
}

void Dropdown::SetValue(int v) {
  // The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs bounds in
  // order. With three options, 7 becomes 2 and -1 becomes 0.
  v = std::clamp(v, 0, std::max(0, static_cast<int>(options.size()) - 1));
  if (v == value_) return;
  value_ = v;
  RefreshShownValue();
  // Listeners run last, so they already see the new value and caption.
  onValueChanged_.Invoke(v);
}

void Dropdown::RefreshShownValue() {
  // SetValueWithoutNotify stores its number unchecked and ClearOptions leaves the value standing,
  // hence the range test.
  if (captionText && value_ >= 0 && value_ < static_cast<int>(options.size())) captionText->SetText(options[static_cast<size_t>(value_)]);
}

// ------------------------------------------------------------------ event system

Graphic* EventSystem::Raycast(Vector2 screenPos) {
  // Both buffers persist to reuse their storage, and are refilled before being read.
  static std::vector<Canvas*> order;
  static std::vector<Graphic*> graphics;
  Canvas::InDrawingOrder(order);
  Graphic* top = nullptr;
  for (Canvas* c : order) {
    if (!c->isActiveAndEnabled()) continue;
    graphics.clear();
    CollectGraphics(c->gameObject(), graphics);
    for (Graphic* g : graphics) {
      RectTransform* rt = g->rectTransform();
      if (rt && rt->ScreenRect().Contains(screenPos)) top = g;  // later in the hierarchy draws on top
    }
  }
  return top;
}

bool EventSystem::IsPointerOverGameObject(Vector2 screenPos) { return Raycast(screenPos) != nullptr; }

bool EventSystem::IsPointerOverGameObject() {
  if (Input::touchCount() == 0) return false;
  return IsPointerOverGameObject(Input::GetTouch(0).position);
}

GameObject* EventSystem::currentSelectedGameObject() { return g_pointer.selected; }
void EventSystem::SetSelectedGameObject(GameObject* g) { g_pointer.selected = g; }

void EventSystem::Process() {
  if (Input::touchCount() == 0) return;
  Touch t = Input::GetTouch(0);
  if (t.phase == TouchPhase::Began) {
    Graphic* hit = Raycast(t.position);
    // The search climbs from the graphic hit, so touching a label inside a button counts as
    // touching the button.
    Selectable* s = hit ? hit->gameObject()->GetComponentInParent<Selectable>() : nullptr;
    g_pointer.pressed = (s && s->interactable && s->isActiveAndEnabled()) ? s : nullptr;
    // Touching anything that is not a control clears the selection, as a tap on empty space does.
    g_pointer.selected = g_pointer.pressed ? g_pointer.pressed->gameObject() : nullptr;
  } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
    Selectable* pressed = g_pointer.pressed;
    // Cleared before the press, so a click handler that sets a new selection keeps it.
    g_pointer.pressed = nullptr;
    g_pointer.selected = nullptr;
    if (!pressed || t.phase == TouchPhase::Canceled) return;
    Graphic* hit = Raycast(t.position);
    Selectable* s = hit ? hit->gameObject()->GetComponentInParent<Selectable>() : nullptr;
    // Sliding off and back still counts, since only the start and end of the touch are compared.
    if (s == pressed)
      if (auto* b = dynamic_cast<Button*>(pressed)) b->Press();
  }
}

void EventSystem::Reset() { g_pointer = PointerState{}; }

}  // namespace engine
