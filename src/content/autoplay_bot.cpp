/*
 * Plays the game through pointer input: the bot reads the held piece and writes a position and a
 * pressed flag into the pointer, which PollInput passes on to the engine. A drop takes three
 * BeforeFrame calls, press, slide and release, and then the phase returns to waiting. A separate
 * check compares the pieces' heights with the deadline.
 */
#include "content/autoplay_bot.h"

#include "engine/input.h"
#include "engine/random.h"
#include "engine/render.h"
#include "game/deadline.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "ui/popup.h"

namespace zumbly {

std::unique_ptr<engine::Clock> SimulatedClock() {
  return std::make_unique<engine::ManualClock>(std::chrono::system_clock::time_point(std::chrono::seconds(1798761600)));
}

void ScriptedPointer::PollInput() { engine::Input::SetPointer(pos, down); }

void AutoplayBot::BeforeFrame(float frameSeconds) {
  Fruit* held = gm_->CurrentFruit();
  // A change of held piece, also to null, restarts the timer, so the 0.3 second wait counts per
  // piece.
  if (held != lastHeld_) {
    lastHeld_ = held;
    heldFor_ = 0;
  }
  heldFor_ += frameSeconds;
  switch (phase_) {
    case Phase::Wait:
      if (held && heldFor_ >= 0.3f && !PopupManager::IsAnyPopupOpen()) {
        pointer_->pos = ToScreen(ChooseX(held));
        pointer_->down = true;
        phase_ = Phase::Move;
      }
      break;
    case Phase::Move:
      pointer_->pos.x += 0.5f;  // a small slide, as a finger makes
      phase_ = Phase::Lift;
      break;
    case Phase::Lift:
      pointer_->down = false;
      phase_ = Phase::Wait;
      break;
  }
}

float AutoplayBot::ChooseX(Fruit* held) {
  float left = gm_->dropLeft->transform()->position().x, right = gm_->dropRight->transform()->position().x;
  if (greedy_) {
    // Aim at the highest piece of the held kind: that is where a merge is likeliest.
    Fruit* best = nullptr;
    for (Fruit* f : Fruit::ActivatedFruits())
      if (f != held && f->Kind() == held->Kind() && (!best || f->transform()->position().y > best->transform()->position().y))
        best = f;
    // With no piece of the same kind on the board, greedy play falls through to the random choice.
    if (best) return best->transform()->position().x;
  }
  // splitmix64: 24 bits of it give a float in [0, 1].
  uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // The shift leaves at most 16777215, equal to the divisor, so u can reach 1 and the right limit
  // itself.
  float u = static_cast<float>(z >> 40) / static_cast<float>((1u << 24) - 1);
  return left + (right - left) * u;
}

engine::Vector2 AutoplayBot::ToScreen(float worldX) const {
  engine::Camera* cam = gm_->mainCamera;
  engine::Vector3 s = cam ? cam->WorldToScreenPoint({worldX, gm_->DropY(), 0}) : engine::Vector3{worldX, 0, 0};
  return {s.x, s.y};
}

bool PieceAboveDeadline(GameManager* gm, const InGameScene& scene) {
  if (!scene.deadline) return false;
  float d = scene.deadline->DeadlineY();
  // The piece's y scale is added to the line: with the line at 3 and a scale of 0.5, it counts
  // from 3.5 upwards.
  for (Fruit* f : Fruit::ActivatedFruits())
    if (f != gm->CurrentFruit() && f->transform()->localPosition().y >= d + f->transform()->localScale().y) return true;
  return false;
}

}  // namespace zumbly
