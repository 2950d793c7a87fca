#include "game/deadline.h"

#include "engine/assert.h"
#include "engine/log.h"
#include "engine/time.h"
#include "game/game_manager.h"

namespace zumbly {

void Deadline::Awake() {
  if (!boxCollider) boxCollider = GetComponent<engine::BoxCollider2D>();
  if (boxCollider) boxCollider->SetTrigger(true);
  else ENGINE_ASSERT(false, "deadline {} has no trigger area; no piece will be timed", gameObject()->name());
  ENGINE_ASSERT(deadlinePosition, "deadline {} has no deadline marker; the line sits at 0", gameObject()->name());
}

float Deadline::DeadlineY() const { return deadlinePosition ? deadlinePosition->transform()->localPosition().y : 0.0f; }

void Deadline::Track(engine::Collider2D* other) {
  if (!other) return;
  const int id = other->gameObject()->GetInstanceID();
  if (Fruit* fruit = Fruit::Find(id)) durations_.try_emplace(id, fruit);
}

void Deadline::OnTriggerExit2D(engine::Collider2D* other) {
  if (!other) return;
  const int id = other->gameObject()->GetInstanceID();
  Fruit* fruit = Fruit::Find(id);
  if (!fruit) return;
  fruit->SetDeadlineFlag(false);
  durations_.erase(id);
}

void Deadline::FixedUpdate() {
  const float dt = engine::Time::fixedDeltaTime();
  const float d = DeadlineY();
  bool lost = false;
  // By position, in the order of the ids: a piece's state change or the lost game may add or
  // drop timers as we go, so after each call the walk finds its place again by the id it was at.
  size_t i = 0;
  while (i < durations_.size()) {
    auto it = durations_.begin() + static_cast<std::ptrdiff_t>(i);
    const int id = it->first;
    Timer& timer = it->second;
    // A piece that goes back to the pool (merged, or the board cleared) is no longer registered
    // when its leaving reaches us, so nobody would take its timer away: it would wait here and
    // tick on from where it stopped, above the line where the piece vanished, and lose a game
    // over a piece that is gone, or that the pool has handed out again somewhere else.
    if (Fruit::Find(id) != timer.Fruit || !timer.Fruit->gameObject()->activeInHierarchy()) {
      durations_.erase(it);
      continue;
    }
    Fruit* fruit = timer.Fruit;
    const engine::Transform* t = fruit->transform();
    if (t->localPosition().y < t->localScale().y + d) {  // not wholly above the line
      timer.Tick = 0;
      fruit->SetDeadlineFlag(false);
    } else {
      timer.Tick += dt;
      const float tick = timer.Tick;
      if (tick > Fruit::DELAY_OVERLINE) {
        fruit->SetDeadlineFlag(true);
        fruit->SetState(FruitState::Deadline);
      }
      // Two pieces that went over together pass three seconds in the same step: one lost game.
      if (tick > DELAY_LOSE && !lost) {
        lost = true;
        LoseGame();  // sets our clear flag: every timer goes below
      }
    }
    i = static_cast<size_t>(durations_.upper_bound(id) - durations_.begin());
  }
  if (clearFlag_) {
    clearFlag_ = false;
    durations_.clear();
  }
}

void Deadline::LoseGame() {
  if (onLose) onLose();
  else if (GameManager* gm = GameManager::Instance()) gm->LoseGame();
  else engine::Log::Warning("a piece stood over the deadline too long, but no game controller ends the game");
}

}  // namespace zumbly
