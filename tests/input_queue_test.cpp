// Taps shorter than a frame: the window's presses and releases are queued, so each one reaches
// the game as its own Began and Ended frame, in order.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/sdl_backend.h"

namespace {

struct Seen {
  engine::TouchPhase phase;
  float x;
};

class TouchLog : public engine::Component {
 public:
  std::vector<Seen> seen;
  void Update() override {
    if (engine::Input::touchCount() == 0) return;
    engine::Touch t = engine::Input::GetTouch(0);
    if (t.phase == engine::TouchPhase::Began || t.phase == engine::TouchPhase::Ended) seen.push_back({t.phase, t.position.x});
  }
};

void PushButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void PushMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

}  // namespace

TEST(InputQueue, EveryTapInsideOneFrameCountsInOrder) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::Engine eng;
  std::string why;
  std::unique_ptr<engine::SdlBackend> sdl = engine::SdlBackend::Create(eng, {}, &why);
  ASSERT_TRUE(sdl) << why;
  auto* log = engine::GameObject::Create("log")->AddComponent<TouchLog>();
  eng.Frame(1.0f / 60);

  // Two taps, each a press and a release, and a move in between, all before one frame.
  PushButton(SDL_MOUSEBUTTONDOWN, 100, 10);
  PushButton(SDL_MOUSEBUTTONUP, 100, 10);
  PushMotion(150, 10);
  PushMotion(200, 10);
  PushButton(SDL_MOUSEBUTTONDOWN, 200, 10);
  PushButton(SDL_MOUSEBUTTONUP, 210, 10);
  for (int i = 0; i < 6; ++i) eng.Frame(1.0f / 60);

  ASSERT_EQ(log->seen.size(), 4u);
  const engine::TouchPhase want[] = {engine::TouchPhase::Began, engine::TouchPhase::Ended, engine::TouchPhase::Began,
                                     engine::TouchPhase::Ended};
  const float wantX[] = {100, 100, 200, 210};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(log->seen[i].phase, want[i]) << i;
    EXPECT_FLOAT_EQ(log->seen[i].x, wantX[i]) << i;
  }
  EXPECT_EQ(engine::Input::pendingReports(), 0u);
  EXPECT_EQ(engine::Input::touchCount(), 0);
}

// Backends that report the state once a frame (the bot's scripted finger) see no difference.
TEST(InputQueue, OneReportAFrameIsReadAtOnce) {
  engine::Input::Reset();
  engine::Input::SetPointer({5, 5}, true);
  engine::Input::Update();
  EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Began);
  engine::Input::SetPointer({7, 5}, true);
  engine::Input::Update();
  EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Moved);
  engine::Input::SetPointer({7, 5}, false);
  engine::Input::Update();
  EXPECT_EQ(engine::Input::GetTouch(0).phase, engine::TouchPhase::Ended);
  engine::Input::Update();
  EXPECT_EQ(engine::Input::touchCount(), 0);
  engine::Input::Reset();
}
