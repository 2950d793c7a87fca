#include "engine/input.h"

#include <cstddef>
#include <vector>

namespace engine {

namespace {
struct Report {
  Vector2 pos;
  bool down = false;
};
// First in, first out, in one buffer that is reused: a frame's few reports cost no allocation
// (a deque would take and give back a block every few dozen pushes).
class ReportQueue {
 public:
  bool empty() const { return head_ == items_.size(); }
  size_t size() const { return items_.size() - head_; }
  const Report& front() const { return items_[head_]; }
  Report& back() { return items_.back(); }
  const Report& operator[](size_t i) const { return items_[head_ + i]; }
  void push_back(const Report& r) {
    if (empty() || head_ > 256) {  // what was taken goes; what waits moves to the front
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    items_.push_back(r);
  }
  void pop_front() {
    if (++head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    }
  }

 private:
  std::vector<Report> items_;
  size_t head_ = 0;
};

struct TextState {
  bool active = false;
  std::vector<TextInputEvent> pending, frame;
  std::string composition;
  std::function<void(bool, Rect)> handler;
};
TextState g_text;

struct InputState {
  ReportQueue queue;
  Vector2 rawPos;
  bool rawDown = false;
  bool wasDown = false;
  Vector2 lastPos;
  bool hasTouch = false;
  Touch touch;
};
InputState g_input;
}  // namespace

int Input::touchCount() { return g_input.hasTouch ? 1 : 0; }
Touch Input::GetTouch(int) { return g_input.touch; }
Vector2 Input::pointerPosition() { return g_input.rawPos; }
size_t Input::pendingReports() { return g_input.queue.size(); }

void Input::SetPointer(Vector2 screenPos, bool down) {
  auto& q = g_input.queue;
  // A move after a move only moves the finger further: it replaces the queued one. A press or a
  // release keeps the place where it happened.
  if (!q.empty()) {
    bool before = q.size() >= 2 ? q[q.size() - 2].down : g_input.rawDown;
    bool lastIsMove = q.back().down == before;
    if (lastIsMove && q.back().down == down) {
      q.back().pos = screenPos;
      return;
    }
  }
  q.push_back({screenPos, down});
}

void Input::Update() {
  // Text typed before this poll is this frame's; the list is reused, not reallocated.
  g_text.frame.swap(g_text.pending);
  g_text.pending.clear();
  InputState& s = g_input;
  // Moves up to the next press or release apply now, and that press or release too; what came
  // after it waits for the next frame, so the phase it gives is seen where it happened.
  while (!s.queue.empty()) {
    const Report r = s.queue.front();
    s.queue.pop_front();
    bool transition = r.down != s.rawDown;
    s.rawPos = r.pos;
    s.rawDown = r.down;
    if (transition) break;
  }
  if (s.rawDown && !s.wasDown) {
    s.touch = {0, s.rawPos, TouchPhase::Began};
    s.hasTouch = true;
  } else if (s.rawDown) {
    s.touch.phase = (s.rawPos == s.lastPos) ? TouchPhase::Stationary : TouchPhase::Moved;
    s.touch.position = s.rawPos;
    s.hasTouch = true;
  } else if (s.wasDown) {
    s.touch.phase = TouchPhase::Ended;
    s.touch.position = s.rawPos;
    s.hasTouch = true;
  } else {
    s.hasTouch = false;
  }
  s.wasDown = s.rawDown;
  s.lastPos = s.rawPos;
}

void Input::Reset() {
  g_input = InputState{};
  auto handler = std::move(g_text.handler);
  const bool wasOn = g_text.active;
  g_text = TextState{};
  if (wasOn && handler) handler(false, {});
  g_text.handler = std::move(handler);  // the backend outlives a reset of the state
}

void Input::StartTextInput(Rect screenRect) {
  g_text.active = true;
  g_text.composition.clear();
  if (g_text.handler) g_text.handler(true, screenRect);
}

void Input::StopTextInput() {
  const bool wasOn = g_text.active;
  g_text.active = false;
  g_text.pending.clear();
  g_text.frame.clear();
  g_text.composition.clear();
  if (wasOn && g_text.handler) g_text.handler(false, {});
}

bool Input::textInputActive() { return g_text.active; }

void Input::AddTextEvent(TextInputEvent e) {
  if (!g_text.active) return;
  if (e.edit == TextEdit::Insert && e.text.empty()) return;
  g_text.pending.push_back(std::move(e));
}

void Input::SetComposition(std::string utf8) {
  if (g_text.active) g_text.composition = std::move(utf8);
}

const std::vector<TextInputEvent>& Input::textEvents() { return g_text.frame; }
const std::string& Input::composition() { return g_text.composition; }

void Input::SetTextInputHandler(std::function<void(bool on, Rect screenRect)> handler) { g_text.handler = std::move(handler); }

}  // namespace engine
