// The held piece: it follows the finger between the side markers, falls when the finger lifts
// and is replaced after a cooldown; the next kind is chosen here and the aim line drawn.
#include <algorithm>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "game/dotted_line.h"
#include "game/fruit.h"
#include "game/game_manager.h"
#include "game/object_pool.h"
#include "game/sfx.h"
#include "ui/popup.h"

namespace zumbly {

using engine::Vector3;

float GameManager::DropY() const { return dropline ? dropline->transform()->position().y : 0.0f; }

// The reload comes before the input, so a piece made in this frame can already be aimed in it.
void GameManager::Update() {
  if (resumeStep_ != LastChanceStep::None) ResumeLastChance();
  ReloadStep();
  InputStep();
  OpenWaitingReview();
}

void GameManager::FixedUpdate() {
  // Aim line.
  if (line) {
    if (lineVisible_) {
      float bottom = bottomLine ? bottomLine->transform()->position().y : 0.0f;
      line->SetLocalTarget({0, -(DropY() - bottom), 0});
      // The tick is tested before it grows: with steps of 0.02 s and a delay of 0.05 s the tests
      // see 0, 0.02, 0.04 and 0.06, so the line appears at the fourth.
      if (lineVisibleTick_ > lineVisibleDelay) line->gameObject()->SetActive(true);
      lineVisibleTick_ += engine::Time::fixedDeltaTime();
    } else {
      line->gameObject()->SetActive(false);
      lineVisibleTick_ = 0;
    }
  }
  // Placement.
  if (curFruit_) {
    Vector3 p = curFruit_->transform()->position();
    curFruit_->transform()->SetPosition({lastDropPosition_.x, lastDropPosition_.y, p.z});
  }
  if (m_DropPoint) m_DropPoint->transform()->SetPosition(lastDropPosition_);
}

// Makes a piece from the pool inert for aiming: no gravity, no collider, state Died. Drop undoes
// all three, so a change to one belongs in the other too.
void GameManager::PrepareHeld(Fruit* f, engine::Vector2 xy) {
  Vector3 p = f->transform()->position();
  f->transform()->SetPosition({xy.x, xy.y, p.z});
  f->transform()->SetLocalEulerAngles({0, 0, 0});
  if (f->Rigid()) f->Rigid()->SetGravityScale(0.0f);
  f->SetColliderEnabled(false);
  f->SetState(FruitState::Died);
}

// With no piece held, the tick grows until it passes reloadCooldown and raises the flag; the next
// frame's call makes the piece. Raising the flag through SetReloadFlag skips the wait. If the pool
// gives no piece, curFruit_ stays empty and the cooldown runs again.
void GameManager::ReloadStep() {
  if (reloadFlag_) {
    reloadFlag_ = false;
    currentFruitKind_ = nextFruitKind_;
    ObjectPool* pool = ObjectPool::Instance();
    engine::GameObject* obj = pool ? pool->Allocate(static_cast<ObjectPoolKind>(currentFruitKind_)) : nullptr;
    curFruit_ = obj ? obj->GetComponent<Fruit>() : nullptr;
    if (curFruit_) PrepareHeld(curFruit_, lastDropPosition_.xy());
    SetNextFruit();
    reloadTick_ = 0;
    dropTick_ = 0;
    return;
  }
  if (!curFruit_) {
    reloadTick_ += engine::Time::deltaTime();
    if (reloadTick_ > reloadCooldown) {
      reloadFlag_ = true;
      reloadTick_ = 0;
    }
  }
  dropTick_ += engine::Time::deltaTime();
}

void GameManager::InputStep() {
  // A touch that begins on the interface belongs to it until the finger lifts, wherever it
  // slides: the interface clears its selection at touch end before this step runs, so the lift
  // alone cannot tell. Noted before anything else, so a touch that begins while this step is
  // held off is still known for what it is.
  const bool touching = engine::Input::touchCount() > 0;
  const engine::Touch t = touching ? engine::Input::GetTouch(0) : engine::Touch{};
  if (touching && t.phase == engine::TouchPhase::Began)
    touchBeganOverUI_ = engine::EventSystem::IsPointerOverGameObject(t.position) ||
                        engine::EventSystem::currentSelectedGameObject() != nullptr;
  const bool interfaceTouch = touching && touchBeganOverUI_;
  if (!touching || t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) touchBeganOverUI_ = false;

  if (boardInputFeed_) {
    for (const BoardInput& in : boardInputFeed_()) ActOnBoard(in);
    return;
  }
  if (PopupManager::IsAnyPopupOpen()) return;
  // Each pass uses up one count, so 2 holds the touch off for two frames, or fewer if
  // IsPointerOverUIObjectWithin2Frame takes one as well. Frames with a popup open return earlier
  // and use none.
  if (uiTouchCount_ > 0) {
    --uiTouchCount_;
    return;
  }
  if (!touching || interfaceTouch) return;
  // Tested again at the touch's present place: one that began on the board may have slid onto the
  // interface, and lifting there keeps the piece held.
  if (engine::EventSystem::IsPointerOverGameObject(t.position) || engine::EventSystem::currentSelectedGameObject()) return;
  switch (t.phase) {
    case engine::TouchPhase::Began:
    case engine::TouchPhase::Moved:
      if (!duringLastChance_) ActOnBoard({BoardInput::Kind::Move, t.position});
      break;
    case engine::TouchPhase::Ended:
      if (duringLastChance_) ActOnBoard({BoardInput::Kind::LastChancePick, t.position});
      else ActOnBoard({BoardInput::Kind::Drop, {}});
      break;
    default: break;
  }
}

engine::Vector3 GameManager::WorldPoint(engine::Vector2 screenPos) const {
  return mainCamera ? mainCamera->ScreenToWorldPoint({screenPos.x, screenPos.y, 0}) : Vector3{screenPos.x, screenPos.y, 0};
}

GameManager::BoardInput GameManager::OnBoard(const BoardInput& in) const {
  switch (in.kind) {
    case BoardInput::Kind::Move: return {BoardInput::Kind::MoveTo, WorldPoint(in.pos).xy()};
    case BoardInput::Kind::LastChancePick: return {BoardInput::Kind::PickAt, WorldPoint(in.pos).xy()};
    // A Drop has no point, and MoveTo and PickAt already hold world points, so converting an input
    // twice changes nothing.
    default: return in;
  }
}

void GameManager::ActOnBoard(const BoardInput& in) {
  // Told before the input acts, so it also hears of those the board then refuses, such as a Drop
  // within dropDelay.
  if (boardInputWatcher_) boardInputWatcher_(in);
  switch (in.kind) {
    case BoardInput::Kind::Move: Move(WorldPoint(in.pos)); break;
    case BoardInput::Kind::Drop: Drop(); break;
    case BoardInput::Kind::LastChancePick: PickLastChancePiece(WorldPoint(in.pos)); break;
    case BoardInput::Kind::MoveTo: Move({in.pos.x, in.pos.y, 0}); break;
    case BoardInput::Kind::PickAt: PickLastChancePiece({in.pos.x, in.pos.y, 0}); break;
  }
}

// Only sets the aim; FixedUpdate puts the piece there. The x is held in by half the piece's width
// at each side marker: with markers at -3 and 3 and a half of 0.5, a finger at 4 aims at 2.5. A
// missing marker leaves its side practically unbounded.
void GameManager::Move(Vector3 p) {
  if (!curFruit_) return;
  lineVisible_ = true;
  lastPosition_ = p;
  float parentScale = curFruit_->transform()->parent() ? curFruit_->transform()->parent()->localScale().x : 1.0f;
  float half = curFruit_->transform()->localScale().x * parentScale;
  float left = (dropLeft ? dropLeft->transform()->position().x : -1e9f) + half;
  float right = (dropRight ? dropRight->transform()->position().x : 1e9f) - half;
  float x = p.x;
  if (x < left) x = left;  // the left bound is tested first
  else if (x > right) x = right;
  lastPosition_.x = x;
  lastDropPosition_ = {x, DropY(), curFruit_->transform()->position().z};
}

void GameManager::Drop() {
  if (!curFruit_ || dropTick_ < dropDelay) return;
  if (curFruit_->Rigid()) curFruit_->Rigid()->SetGravityScale(1.0f);
  curFruit_->SetColliderEnabled(true);
  curFruit_->SetNoMergeFlag(false);
  curFruit_->SetState(FruitState::Deadline);
  fallingFruit_ = curFruit_;
  // Letting go here does two things: FixedUpdate stops pinning the piece to the aim, and
  // ReloadStep begins the cooldown. fallingFruit_ must have taken the pointer first.
  curFruit_ = nullptr;
  lineVisible_ = false;
  ++dropCount_;
  PlaySfx("drop");
}

void GameManager::SetNextFruit() { SetNextFruit(static_cast<FruitKind>(engine::Random::Range(0, 5))); }

void GameManager::SetNextFruit(FruitKind kind) {
  nextFruitKind_ = kind;
  onChangeNextFruit_.Invoke(static_cast<int>(kind));
}

void GameManager::ChangeCurrentFruit(FruitKind kind) {
  ObjectPool* pool = ObjectPool::Instance();
  if (curFruit_ && pool) pool->Free(curFruit_->gameObject());
  curFruit_ = nullptr;
  // Start raises this flag before Load comes here. Left up, it would make the next ReloadStep
  // replace curFruit_ with another piece and leave this one on the board, held by nobody.
  reloadFlag_ = false;
  currentFruitKind_ = kind;
  engine::GameObject* obj = pool ? pool->Allocate(static_cast<ObjectPoolKind>(kind)) : nullptr;
  curFruit_ = obj ? obj->GetComponent<Fruit>() : nullptr;
  if (curFruit_) PrepareHeld(curFruit_, {lastPosition_.x, DropY()});
  dropTick_ = 0;
}

// Makes a piece that is live on the board at once, without being held or dropped; Load rebuilds
// the saved pieces with it. The position is local to the pieces' parent, as it was saved. Callers
// must expect null.
Fruit* GameManager::CreateFruit(FruitKind kind, Vector3 localPos, Vector3 localEulerAngles) {
  ObjectPool* pool = ObjectPool::Instance();
  if (!pool || !IsBoardKind(static_cast<int>(kind))) {
    engine::Log::Warning("cannot make a piece of kind {}", static_cast<int>(kind));
    return nullptr;
  }
  engine::GameObject* obj = pool->Allocate(static_cast<ObjectPoolKind>(kind));
  Fruit* f = obj ? obj->GetComponent<Fruit>() : nullptr;
  if (!f) return nullptr;
  f->transform()->SetLocalPosition(localPos);
  f->transform()->SetLocalEulerAngles(localEulerAngles);
  f->SetColliderEnabled(true);
  if (f->Rigid()) f->Rigid()->SetGravityScale(1.0f);
  f->DelayMerge();
  return f;
}

// Not a plain query: a true answer uses up one of the counts InputStep also takes from, so asking
// twice in a frame shortens the hold.
bool GameManager::IsPointerOverUIObjectWithin2Frame() {
  if (uiTouchCount_ > 0) {
    --uiTouchCount_;
    return true;
  }
  return false;
}

// In screen coordinates when there is a camera, else in world units. The first marker must lie
// below and left of the second, or the size turns negative: (100, 200) and (900, 1400) give a
// width of 800 and a height of 1200.
engine::Rect GameManager::GetBoxArea() const {
  if (!screenshotLD || !screenshotRU) return {};
  engine::Camera* cam = mainCamera ? mainCamera : engine::Camera::main();
  Vector3 a = screenshotLD->transform()->position(), b = screenshotRU->transform()->position();
  if (cam) {
    a = cam->WorldToScreenPoint(a);
    b = cam->WorldToScreenPoint(b);
  }
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

}  // namespace zumbly
