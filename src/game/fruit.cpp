/*
 * Runs one pooled piece: its looks, its collider, its contacts and its merges. OnEnable resets a
 * reused piece, ties it to its catalogue row and registers it by instance id; OnDisable takes the
 * registration back and stops its coroutines. Find turns the ids seen in contacts into pieces,
 * here and for the deadline's timers. A contact goes from OnContact through CanCombine to Combine,
 * which claims both pieces, allocates the next kind, pays score and coins, and frees the pair
 * last. Settings, skin and score are reached through GameManager, and a null manager or pool skips
 * the steps that need it.
 */
#include "game/fruit.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/assert.h"
#include "game/recorder.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"
#include "game/fruit_shader.h"
#include "game/game_manager.h"
#include "game/object_pool.h"
#include "game/sfx.h"

namespace zumbly {

using engine::Vector2;
using engine::Vector3;

std::vector<Fruit*> Fruit::activatedFruits_;
// Room for every piece a board can hold and the pool keeps, so enabling one makes no allocation.
engine::FlatMap<int, Fruit*> Fruit::fruits_{512};
float Fruit::uniqueZ_ = 0.0f;

// Box sizes by kind index, used with skin 0 only. A zero entry means the piece keeps its circle
// collider, so only indexes 2 and 9 get a box.
const std::array<Vector2, kPieceKindCount> Fruit::ZUMBLY_COLLIDER_SIZE = {
    Vector2{0, 0}, {0, 0}, {1.35f, 2.05f}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1.35f, 1.85f}, {0, 0}};

// Face offsets by kind index at full size, for skin 0; with other skins ApplyGrow puts the face at
// the origin.
const std::array<Vector2, kPieceKindCount> Fruit::ZUMBLY_POS = {
    Vector2{0.48f, 0.43f}, {0.0f, 0.18f},   {-0.187f, 1.17f}, {0.19f, 0.98f}, {0.54f, 0.79f}, {-0.19f, 0.58f},
    {0.88f, 0.41f},        {0.107f, 0.659f}, {0.12f, 0.645f},  {-0.287f, 0.876f}, {-0.88f, 0.5f}};

namespace {
FruitSettings* Settings() {
  GameManager* gm = GameManager::Instance();
  return gm ? gm->fruitSettings : nullptr;
}
int KindIndex(FruitKind k) { return static_cast<int>(k); }
// Without a catalogue row the scale is WEIGHT alone, the same as for a Radius of 1.
float ScaleOf(const FruitData* data) { return data ? data->Radius * Fruit::WEIGHT : Fruit::WEIGHT; }
}  // namespace

// ------------------------------------------------------------------ registry

Fruit* Fruit::Find(int instanceId) {
  auto it = fruits_.find(instanceId);
  return it == fruits_.end() ? nullptr : it->second;
}

// The list is emptied before FreeAll, so a piece disabled by it finds nothing left to erase there.
// The id registry is not cleared here: each piece takes out its own entry in OnDisable.
void Fruit::Clear() {
  uniqueZ_ = 0.0f;
  activatedFruits_.clear();
  if (ObjectPool* pool = ObjectPool::Instance()) pool->FreeAll();
}

bool Fruit::IsFallingFruit(const Fruit* fruit) {
  GameManager* gm = GameManager::Instance();
  // The middle test keeps a null `fruit` from matching when no piece is falling.
  return gm && gm->FallingFruit() && gm->FallingFruit() == fruit;
}

int Fruit::GetScore(FruitKind kind) {
  FruitSettings* s = Settings();
  int k = KindIndex(kind);
  if (!s || k < 0 || k >= static_cast<int>(s->data.size())) {
    engine::Log::Warning("no catalogue row for piece kind {}; it scores 0", k);
    return 0;
  }
  return s->data[static_cast<size_t>(k)].Score;
}

// ------------------------------------------------------------------ lifecycle

void Fruit::Awake() {
  // The first piece of a board makes room for a full box in the lists every enabled piece joins.
  if (activatedFruits_.capacity() < kBoardRoom) activatedFruits_.reserve(kBoardRoom);
  if (fruits_.capacity() < kBoardRoom) fruits_.reserve(kBoardRoom);
  if (screenSizeChangedEvent) screenSizeChangedEvent->Reserve(kBoardRoom);
  if (FruitSettings* settings = Settings(); settings && settings->currentSkin)
    settings->currentSkin->OnValueChanged().Reserve(kBoardRoom);
  if (!rigid) rigid = GetComponent<engine::Rigidbody2D>();
  if (!circleCollider) circleCollider = GetComponent<engine::CircleCollider2D>();
  if (!boxCollider) boxCollider = GetComponent<engine::BoxCollider2D>();
  if (fruitShaders.empty()) gameObject()->GetComponentsInChildren<FruitShader>(fruitShaders, true);
  // The scales and the position set up in the scene are read once. ApplyGrow writes multiples of
  // them to the same transforms, so reading them again later would shrink or grow the parts a
  // second time.
  if (face) faceScale_ = face->transform()->localScale();
  if (glasses) {
    glassesScale_ = glasses->transform()->localScale();
    glassesPosition_ = glasses->transform()->localPosition();
  }
}

void Fruit::OnEnable() {
  // A piece taken from the pool starts clean: whatever its last life left (the face of a finished
  // game, a no-merge pause cut short when it was freed, a blink, a red pulse) goes here.
  currentState_ = FruitState::Idle;
  m_Tick_ = 0;
  isEyesClosed_ = false;
  noMergeFlag_ = false;
  noMergeTick_ = 0;
  deadlineTick_ = 0;
  toRed_ = true;

  FruitSettings* settings = Settings();
  int k = KindIndex(kind);
  // Looked up only while data_ is null, so a reused piece keeps the row from its first life. The
  // pointer goes into settings->data, which must not reallocate while pieces hold it.
  if (!data_ && settings && k >= 0 && k < static_cast<int>(settings->data.size()))
    data_ = &settings->data[static_cast<size_t>(k)];
  ENGINE_ASSERT(data_, "piece {} has no catalogue row (kind {})", gameObject()->name(), k);
  if (data_) ApplySkin(settings && settings->currentSkin ? settings->currentSkin->Value() : 0);
  if (settings && settings->currentSkin) skinChanged_ = settings->currentSkin->OnValueChanged().Subscribe<&Fruit::OnSkinChanged>(this);

  ApplyScale();
  UpdateCollider();
  combineFlag_ = false;
  if (screenSizeChangedEvent) screenSizeChanged_ = screenSizeChangedEvent->Subscribe<&Fruit::OnScreenSizeChanged>(this);

  activatedFruits_.push_back(this);
  deadlineFlag_ = false;
  if (spriteRenderer) spriteRenderer->color = engine::Color::White();

  // Each enabled piece takes a depth 0.001 beyond the last one, so overlapping pieces do not share
  // a z. The count returns to 0 at 1000, after roughly a million pieces.
  uniqueZ_ += 0.001f;
  if (uniqueZ_ >= 1000.0f) uniqueZ_ = 0.0f;
  Vector3 p = transform()->localPosition();
  transform()->SetLocalPosition({p.x, p.y, uniqueZ_});

  StartCoroutine(PopIn());
  // From here Find knows the piece. Contacts and deadline timers ignore an object whose id is not
  // in this map.
  fruits_[gameObject()->GetInstanceID()] = this;
  SetColor({0, 0, 0, 1});
  SetAlpha(1.0f);
  m_IdleRandomInterval_ = static_cast<float>(engine::Random::Range(0, 600) - 300) * 0.01f;
}

// The subscriptions hold a pointer to this piece, so they end with its time on the board. Stopping
// the coroutines also cuts short a pop-in, a fade, a no-merge pause or a coin shower, and their
// callbacks are then not called.
void Fruit::OnDisable() {
  skinChanged_.Reset();
  screenSizeChanged_.Reset();
  std::erase(activatedFruits_, this);
  StopAllCoroutines();
  // A pop-in cut short would leave a small size behind, and the next OnEnable applies grow_
  // through ApplySkin before PopIn starts again.
  grow_ = 1.0f;
  auto it = fruits_.find(gameObject()->GetInstanceID());
  // Erased only when the entry is this piece, so an entry that another piece has written under the
  // same id stays.
  if (it != fruits_.end() && it->second == this) fruits_.erase(it);
}

void Fruit::OnSkinChanged(int skin) { ApplySkin(skin); }
void Fruit::OnScreenSizeChanged(Vector2) { ApplyScale(); }

void Fruit::ApplyScale() {
  const float r = ScaleOf(data_);
  transform()->SetLocalScale({r, r, 0});
}

float Fruit::ScaleOfKind(FruitKind k) {
  const FruitSettings* settings = Settings();
  const int i = KindIndex(k);
  const bool known = settings && i >= 0 && i < static_cast<int>(settings->data.size());
  return ScaleOf(known ? &settings->data[static_cast<size_t>(i)] : nullptr);
}

// ------------------------------------------------------------------ looks

void Fruit::ApplySkin(int skin) {
  if (!data_) return;
  if (skin < 0 || skin >= static_cast<int>(data_->Skins.size())) {
    engine::Log::Warning("skin {} does not exist for piece kind {}; showing skin 0", skin, KindIndex(kind));
    skin = 0;
    if (data_->Skins.empty()) return;
  }
  // The skin index and the sprite are set before the calls below: BodySpriteScale reads both to
  // size the body, and Collider reads the index to choose between box and circle.
  m_CurSkin_ = skin;
  const FruitSkinData& s = data_->Skins[static_cast<size_t>(skin)];
  if (spriteRenderer) spriteRenderer->sprite = s.Sprite;
  ApplyFace();
  if (glasses) glasses->SetActive(skin == 2);
  ApplyGrow();
  UpdateShader();
  UpdateCollider();
}

Vector3 Fruit::BodySpriteScale() const {
  const engine::Sprite* sp = spriteRenderer ? spriteRenderer->sprite : nullptr;
  if (!sp || sp->rect.width <= 0 || sp->rect.height <= 0) return {1, 1, 1};
  float b = m_CurSkin_ == 0 ? 200.0f : 256.0f;
  float unit = 100.0f / sp->pixelsPerUnit;
  return {b / (unit * sp->rect.width), b / (unit * sp->rect.height), 1};
}

// Sets body, face and glasses from their full-size values times grow_, never from their present
// ones, so it can be called any number of times. Offsets shrink with the scales, which keeps the
// face in its place on the body: at grow_ 0.5 an offset of 0.54 becomes 0.27.
void Fruit::ApplyGrow() {
  if (body) body->transform()->SetLocalScale(BodySpriteScale() * grow_);
  if (face) {
    int k = KindIndex(kind);
    Vector2 fp = (m_CurSkin_ == 0 && k >= 0 && k < kPieceKindCount) ? ZUMBLY_POS[static_cast<size_t>(k)] : Vector2{};
    face->transform()->SetLocalPosition({fp.x * grow_, fp.y * grow_, 0});
    face->transform()->SetLocalScale(faceScale_ * grow_);
  }
  if (glasses) {
    glasses->transform()->SetLocalPosition({glassesPosition_.x * grow_, glassesPosition_.y * grow_, glassesPosition_.z});
    glasses->transform()->SetLocalScale(glassesScale_ * grow_);
  }
  ReadyFaces();
}

// The face a resting piece makes on its own (a blink) is made ready to draw with the one it shows,
// once the piece has its full size (not at each size it passes as it pops in). Only that one: the
// others come with something happening (a hit, the deadline), and readying them all would cost
// the memory of faces many games never show.
void Fruit::ReadyFaces() {
  if (!faceSpriteRenderer || !data_ || data_->Skins.empty()) return;
  const FruitSkinData& s = data_->Skins[static_cast<size_t>(std::clamp(m_CurSkin_, 0, static_cast<int>(data_->Skins.size()) - 1))];
  const bool settled = grow_ >= 1.0f;
  faceSpriteRenderer->readyAlso[0] = settled ? s.Animation02 : nullptr;
}

void Fruit::ApplyFace() {
  if (!faceSpriteRenderer || !data_ || data_->Skins.empty()) return;
  const FruitSkinData& s = data_->Skins[static_cast<size_t>(std::clamp(m_CurSkin_, 0, static_cast<int>(data_->Skins.size()) - 1))];
  ReadyFaces();
  switch (currentState_) {
    case FruitState::Idle: faceSpriteRenderer->sprite = s.Animation01; break;
    case FruitState::Collision: faceSpriteRenderer->sprite = s.Animation03; break;
    case FruitState::Deadline:
    case FruitState::Died: faceSpriteRenderer->sprite = s.Animation04; break;
  }
}

// Restarting the tick makes repeated calls prolong a state. Deadline sets its state again in each
// physics step while a piece is over time, so the alarmed face stays and falls back to Idle only
// DELAY_COLLISION after the last call.
void Fruit::SetState(FruitState state) {
  currentState_ = state;
  ApplyFace();
  m_Tick_ = 0;
}

// The choice depends on the skin as well as the kind, so it has to be applied again after a skin
// change; ApplySkin does that through UpdateCollider.
engine::Collider2D* Fruit::Collider() const {
  int k = KindIndex(kind);
  if (boxCollider && m_CurSkin_ == 0 && k >= 0 && k < kPieceKindCount &&
      ZUMBLY_COLLIDER_SIZE[static_cast<size_t>(k)].SqrMagnitude() >= 1e-10f)
    return boxCollider;
  return circleCollider;
}

void Fruit::UpdateCollider() {
  engine::Collider2D* chosen = Collider();
  // A collider that is off stays off (the held piece); only the choice between the two moves.
  bool on = (boxCollider && boxCollider->enabled()) || (circleCollider && circleCollider->enabled());
  if (chosen == boxCollider && boxCollider) boxCollider->SetSize(ZUMBLY_COLLIDER_SIZE[static_cast<size_t>(KindIndex(kind))]);
  if (boxCollider) boxCollider->SetEnabled(on && chosen == boxCollider);
  if (circleCollider) circleCollider->SetEnabled(on && chosen == circleCollider);
}

// Unlike UpdateCollider, this sets the on or off state itself. The collider not chosen is switched
// off in both cases, so the two never act together.
void Fruit::SetColliderEnabled(bool on) {
  engine::Collider2D* chosen = Collider();
  if (boxCollider) boxCollider->SetEnabled(on && chosen == boxCollider);
  if (circleCollider) circleCollider->SetEnabled(on && chosen == circleCollider);
}

void Fruit::SetColor(engine::Color col) {
  for (FruitShader* s : fruitShaders) {
    s->SetColor(col);
    s->UpdateShader();
  }
}

void Fruit::SetAlpha(float alpha) {
  for (FruitShader* s : fruitShaders) {
    s->SetAlpha(alpha);
    s->UpdateShader();
  }
}

void Fruit::UpdateShader() {
  for (FruitShader* s : fruitShaders) s->UpdateShader();
}

// ------------------------------------------------------------------ per frame

void Fruit::Update() {
  const float dt = engine::Time::deltaTime();
  if (spriteRenderer) {
    if (!deadlineFlag_) {
      spriteRenderer->color = {1, 1, 1, spriteRenderer->color.a};
    } else {
      // The pulse runs between white and red, one way per deadlineDelay. Green and blue fall from
      // 1 to 0 while toRed_ is set, then rise again; halfway through either phase both are 0.5.
      // The test comes before the division, which keeps t from passing 1.
      if (deadlineTick_ > deadlineDelay) {
        deadlineTick_ = 0;
        toRed_ = !toRed_;
      }
      float t = deadlineTick_ / deadlineDelay;
      float g = toRed_ ? 1.0f - t : t;
      spriteRenderer->color = {1, g, g, 1};
      deadlineTick_ += dt;
    }
  }

  m_Tick_ += dt;
  switch (currentState_) {
    case FruitState::Idle:
      // The random part runs from -3 to about 3 seconds and is drawn again after each blink, so
      // pieces do not blink in step. A draw of -1.2 closes the eyes 1.2 seconds earlier than
      // DELAY_IDLE alone would.
      if (!isEyesClosed_ && m_Tick_ > m_IdleRandomInterval_ + DELAY_IDLE) {
        isEyesClosed_ = true;
        if (faceSpriteRenderer && data_ && m_CurSkin_ < static_cast<int>(data_->Skins.size()))
          faceSpriteRenderer->sprite = data_->Skins[static_cast<size_t>(m_CurSkin_)].Animation02;
        m_Tick_ = 0;
      } else if (isEyesClosed_ && m_Tick_ > DELAY_CLOSE_EYE) {
        isEyesClosed_ = false;
        ApplyFace();
        m_IdleRandomInterval_ = static_cast<float>(engine::Random::Range(0, 600) - 300) * 0.01f;
      }
      break;
    case FruitState::Deadline:
    case FruitState::Collision:
      if (m_Tick_ > DELAY_COLLISION) SetState(FruitState::Idle);
      break;
    case FruitState::Died: break;
  }
}

// Grows from 0.2 to full size in 0.2 seconds: at t = 0.1 the formula gives 1.5 * 0.8 - 0.6 = 0.6.
// It counts unscaled time, so a piece also pops in while the game's clock is stopped. The last
// frame rarely falls on 0.2 exactly, so full size is set after the loop.
engine::Routine Fruit::PopIn() {
  float t = 0;
  while (t < 0.2f) {
    grow_ = (t / 0.2f + 1.0f) * 0.8f - 0.6f;
    ApplyGrow();
    co_await engine::NextFrame{};
    t += engine::Time::unscaledDeltaTime();
  }
  grow_ = 1.0f;
  ApplyGrow();
}

// ------------------------------------------------------------------ merging

void Fruit::OnContact(const engine::Collision2D& c, bool begin) {
  if (!c.gameObject || c.gameObject->layer() != kFruitLayer) return;
  Fruit* other = Find(c.gameObject->GetInstanceID());
  if (!other) return;
  // `begin` matters only for this face. The merge test below runs on every call, so two pieces
  // that already touch can still merge once a no-merge pause ends.
  if (begin && (IsFallingFruit(this) || IsFallingFruit(other))) SetState(FruitState::Collision);
  // Both pieces of a pair may report the same contact; only the one with the lower id goes on, so
  // the pair is handled once.
  if (gameObject()->GetInstanceID() >= other->gameObject()->GetInstanceID()) return;
  // Most touching pairs cannot merge (other kinds, or a merge under way): their contact point,
  // worked out from the contact's manifold, is not needed then.
  if (!CanCombine(this, other)) return;
  Vector2 point = c.contactCount > 0 ? c.GetContact(0).point : (transform()->position().xy() + other->transform()->position().xy()) * 0.5f;
  Combine(this, other, point);
}

// OnEnable clears the flag, so this must be called after the piece has been enabled, as Combine
// does with a freshly allocated one.
void Fruit::DelayMerge() {
  noMergeFlag_ = true;
  StartCoroutine(NoMerge());
}

engine::Routine Fruit::NoMerge() {
  noMergeTick_ = 0;
  while (noMergeTick_ < DELAY_NO_MERGE) {
    co_await engine::NextFrame{};
    noMergeTick_ += engine::Time::deltaTime();
  }
  noMergeFlag_ = false;
}

namespace {
const char* CombineSoundGroup(int n) { return n < 4 ? "combine1" : n < 8 ? "combine2" : "combine3"; }

// Sends out up to 15 effects: 3, 6 and 6. A kind the pool has no slot for is passed over, and a
// failed allocation ends only that kind's burst.
void SpawnEffects(ObjectPool* pool, Vector2 pos, Vector3 scale) {
  struct Burst { ObjectPoolKind kind; int count; };
  for (Burst b : {Burst{ObjectPoolKind::CloudEffect, 3}, Burst{ObjectPoolKind::Particle, 6}, Burst{ObjectPoolKind::Particle2, 6}}) {
    if (pool->objects.size() <= static_cast<size_t>(b.kind)) continue;
    for (int i = 0; i < b.count; ++i) {
      engine::GameObject* e = pool->Allocate(b.kind);
      if (!e) break;
      e->transform()->SetPosition({pos.x, pos.y, 0});
      e->transform()->SetLocalScale({scale.x, scale.y, 1});
    }
  }
}

engine::Vector3 ToScreen(Vector2 world) {
  if (engine::Camera* cam = engine::Camera::main()) return cam->WorldToScreenPoint({world.x, world.y, 0});
  return {world.x, world.y, 0};
}
}  // namespace

bool Fruit::CanCombine(const Fruit* a, const Fruit* b) {
  return a && b && a->kind == b->kind && !a->combineFlag_ && !b->combineFlag_ && !a->noMergeFlag_ && !b->noMergeFlag_;
}

void Fruit::Combine(Fruit* a, Fruit* b, Vector2 pos) {
  if (!CanCombine(a, b)) return;
  // Both pieces are claimed before anything else happens. They stay on the board until the end of
  // this method, and a further contact with either of them now fails CanCombine.
  a->combineFlag_ = true;
  b->combineFlag_ = true;
  const int k = KindIndex(a->kind);
  // Serves both as the pool kind of the next piece and as the number in the sound name: two pieces
  // of index 2 allocate pool kind 3 and play "ZumblyCombine03". The piece kinds must therefore
  // come first in ObjectPoolKind, in the same order.
  const int n = k + 1;
  GameManager* gm = GameManager::Instance();
  ObjectPool* pool = ObjectPool::Instance();
  FruitSettings* settings = Settings();
  const int skin = settings && settings->currentSkin ? settings->currentSkin->Value() : 0;

  if (skin != 0) PlaySfx(CombineSoundGroup(n));
  else PlaySfx(fmt::format("ZumblyCombine{:02}", n));

  Fruit* made = nullptr;
  // The last kind has no successor: the pair disappears, `made` stays null, and the merge pays
  // score but no coins.
  if (a->kind == FruitKind::Eleven) {
    if (gm) {
      gm->AnimateDoge01();
      gm->AnimateDoge02();
      gm->AnimateDoge03();
      gm->AnimateFanfare01();
      gm->AnimateFanfare02();
      gm->AnimateFanfare03();
      gm->AnimateFireworks();
      // The board's biggest moment: the fourth character joins the three, and the screen flashes
      // and shakes.
      gm->AnimateDoge04();
      gm->Flash();
      gm->ShakeCamera();
    }
    PlaySfx("doge1");
    PlaySfx("doge2");
    PlaySfx("doge3");
    PlaySfx("firework");
  } else if (pool) {
    engine::GameObject* obj = pool->Allocate(static_cast<ObjectPoolKind>(n));
    made = obj ? obj->GetComponent<Fruit>() : nullptr;
    if (made) {
      Vector3 p = made->transform()->position();
      made->transform()->SetPosition({pos.x, pos.y, p.z});
      // OnEnable leaves a switched-off collider off and does not touch gravity, and
      // DegenerationRoutine turns both off. A reused piece would otherwise hang in the air and
      // touch nothing.
      made->SetColliderEnabled(true);
      if (made->rigid) made->rigid->SetGravityScale(1.0f);
      made->DelayMerge();
    }
    int coins = 0;
    if (gm) {
      switch (a->kind) {
        case FruitKind::Eight: gm->AnimateDoge01(); gm->AnimateFanfare01(); PlaySfx("doge1"); coins = 250; break;
        case FruitKind::Nine: gm->AnimateDoge02(); gm->AnimateFanfare02(); PlaySfx("doge2"); coins = 500; break;
        case FruitKind::Ten:
          gm->AnimateDoge03();
          gm->AnimateFanfare03();
          gm->AnimateFireworks();
          gm->Flash();
          gm->ShakeCamera();
          PlaySfx("doge3");
          PlaySfx("firework");
          coins = 2000;
          break;
        default: break;
      }
    }
    if (coins > 0 && gm) {
      gm->IncreaseCoin(coins);
      Vector3 screen = ToScreen(pos);
      // The shower runs on the new piece because the merged two are freed below, and disabling
      // them would stop it. The coins are already credited above, whatever becomes of the shower.
      if (made) made->StartCoinShower(screen);
      gm->CreateCoinText(screen, coins, false, false, false);
    }
  }

  // Must come before the pair is freed, as it reads the scale of `a`.
  if (pool) SpawnEffects(pool, pos, a->transform()->localScale());
  // The score is that of the kind merged, not of the kind made, so it is paid even when no piece
  // could be allocated.
  if (gm && gm->score) gm->score->SetValue(gm->score->Value() + GetScore(a->kind));
  Recorder::Merge(n, GetScore(a->kind), made != nullptr);
  if (pool) {
    pool->Free(a->gameObject());
    pool->Free(b->gameObject());
  }
  if (gm) {
    // The length follows the new piece's size, so a Radius of 2.5 gives 25; without a new piece it
    // is 100.
    int ms = made && made->data_ ? static_cast<int>(made->data_->Radius * 10.0f) : 100;
    gm->Vibrate(ms);
  }
}

void Fruit::StartCoinShower(Vector3 screenPosition) { StartCoroutine(CoinShower(screenPosition)); }

// Releases ten coins 0.1 seconds apart, the first at once and the last at 0.9. The `continue`
// tests again without waiting, so a slow frame catches up: if the first wait takes 0.35 seconds,
// three coins leave together.
engine::Routine Fruit::CoinShower(Vector3 screenPosition) {
  float tick = 0;
  int made = 0;
  while (made < 10) {
    if (tick >= 0.1f * static_cast<float>(made)) {
      if (GameManager* gm = GameManager::Instance()) gm->CreateCoin(screenPosition);
      ++made;
      continue;
    }
    co_await engine::NextFrame{};
    tick += engine::Time::deltaTime();
  }
}

// ------------------------------------------------------------------ last-chance looks

void Fruit::FadeIn(std::function<void()> callback, float duration) {
  StartCoroutine(FadeInRoutine(std::move(callback), duration));
}

// A duration of 0 skips the loop, and with it the division, and goes straight to full alpha and
// the callback.
engine::Routine Fruit::FadeInRoutine(std::function<void()> callback, float duration) {
  SetAlpha(0.0f);
  float t = 0;
  while (t < duration) {
    co_await engine::NextFrame{};
    t += engine::Time::unscaledDeltaTime();
    SetAlpha(std::min(1.0f, t / duration));
  }
  SetAlpha(1.0f);
  if (callback) callback();
}

void Fruit::Degeneration(float duration, std::function<void(Fruit*)> callback, std::function<void()> interrupt) {
  StartCoroutine(DegenerationRoutine(duration, std::move(callback), std::move(interrupt)));
}

// Works in three stages on unscaled time: the shader colour goes from black to white, the piece
// leaves the physics, and it shrinks to the scale of catalogue row 0. `interrupt` is called
// between the last two, `callback` at the end with the piece, which is not freed here.
engine::Routine Fruit::DegenerationRoutine(float duration, std::function<void(Fruit*)> callback,
                                           std::function<void()> interrupt) {
  PlaySfx("degeneration");
  float t = 0;
  while (t < duration) {
    float c = engine::Clamp01(duration > 0 ? t / duration : 1.0f);
    SetColor({c, c, c, 1});
    co_await engine::NextFrame{};
    t += engine::Time::unscaledDeltaTime();
  }
  SetColor({1, 1, 1, 1});
  // Collider and gravity go off together: without its collider, a piece still under gravity would
  // drop through the box while it shrinks.
  SetColliderEnabled(false);
  if (rigid) rigid->SetGravityScale(0.0f);
  co_await engine::NextFrame{};
  if (interrupt) interrupt();
  float from = ScaleOf(data_);
  FruitSettings* s = Settings();
  float to = s && !s->data.empty() ? ScaleOf(&s->data[0]) : from;
  t = 0;
  while (t < 0.3f) {
    float v = engine::Lerp(from, to, engine::Clamp01(t / 0.3f));
    transform()->SetLocalScale({v, v, 0});
    co_await engine::NextFrame{};
    t += engine::Time::unscaledDeltaTime();
  }
  transform()->SetLocalScale({to, to, 0});
  // Black is the shader colour OnEnable sets, so the piece has its usual look again when the
  // callback receives it.
  SetColor({0, 0, 0, 1});
  if (callback) callback(this);
}

}  // namespace zumbly
