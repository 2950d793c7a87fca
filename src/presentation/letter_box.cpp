/*
 * Slides two bars by running one coroutine at a time, which moves amount_ towards 0 or 1 and has
 * Apply turn it into bar heights.
 */
#include "presentation/letter_box.h"

#include <algorithm>

#include "engine/time.h"

namespace zumbly {

void LetterBox::In(float seconds, std::function<void()> done) {
  if (moving_) StopCoroutine(moving_);
  moving_ = StartCoroutine(Move(1.0f, seconds, std::move(done)));
}

void LetterBox::Out(float seconds, std::function<void()> done) {
  if (moving_) StopCoroutine(moving_);
  moving_ = StartCoroutine(Move(0.0f, seconds, std::move(done)));
}

void LetterBox::Apply() {
  const float h = barHeight * amount_;
  for (engine::RectTransform* bar : {top, bottom}) {
    if (!bar) continue;
    bar->sizeDelta.y = h;
    bar->gameObject()->SetActive(h > 0);
  }
}

engine::Routine LetterBox::Move(float to, float seconds, std::function<void()> done) {
  // Starting from the present amount avoids a jump when a move is interrupted: from 0.4 to 1,
  // halfway gives 0.7.
  const float from = amount_;
  float t = 0;
  while (t < seconds) {
    co_await engine::NextFrame{};
    t += engine::Time::unscaledDeltaTime();
    amount_ = from + (to - from) * std::clamp(seconds > 0 ? t / seconds : 1.0f, 0.0f, 1.0f);
    Apply();
  }
  amount_ = to;
  Apply();
  // Cleared before done runs, so that done can start a new move without stopping this routine.
  moving_ = {};
  if (done) done();
}

}  // namespace zumbly
