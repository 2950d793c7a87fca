// A piece on the board: a pooled object with a body, a face, colliders and a 2D rigid body. It
// sizes and dresses itself from the catalogue, blinks, pulses red above the deadline, and merges
// with a touching piece of its own kind into one of the next kind.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "data/game_event.h"
#include "engine/flat_map.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "game/fruit_settings.h"
#include "game/recorder.h"

namespace zumbly {

class FruitShader;

enum class FruitState : int32_t { Idle = 0, Deadline, Collision, Died };

constexpr int kFruitLayer = 10;

class Fruit : public engine::Component {
 public:
  // ---- template set-up
  GameEventVector2* screenSizeChangedEvent = nullptr;
  FruitKind kind = FruitKind::One;
  engine::SpriteRenderer* spriteRenderer = nullptr;  // body
  engine::BoxCollider2D* boxCollider = nullptr;
  engine::CircleCollider2D* circleCollider = nullptr;
  engine::Rigidbody2D* rigid = nullptr;
  engine::SpriteRenderer* faceSpriteRenderer = nullptr;
  std::vector<FruitShader*> fruitShaders;
  engine::GameObject* body = nullptr;
  engine::GameObject* face = nullptr;
  engine::GameObject* glasses = nullptr;
  float deadlineDelay = 0.5f;

  static constexpr float DELAY_IDLE = 15.0f;
  static constexpr float DELAY_CLOSE_EYE = 0.3f;
  static constexpr float DELAY_OVERLINE = 1.0f;
  static constexpr float DELAY_COLLISION = 1.0f;
  static constexpr float WEIGHT = 0.65f;
  static constexpr float DELAY_NO_MERGE = 0.1f;
  static const std::array<engine::Vector2, kPieceKindCount> ZUMBLY_COLLIDER_SIZE;
  static const std::array<engine::Vector2, kPieceKindCount> ZUMBLY_POS;

  // ---- registry of enabled pieces
  static constexpr size_t kBoardRoom = 256;  // more than a full box holds: the list never grows in play
  static std::vector<Fruit*>& ActivatedFruits() { return activatedFruits_; }
  static engine::FlatMap<int, Fruit*>& Fruits() { return fruits_; }
  static Fruit* Find(int instanceId);
  static void Clear();
  static bool IsFallingFruit(const Fruit* fruit);
  static int GetScore(FruitKind kind);
  static void Combine(Fruit* a, Fruit* b, engine::Vector2 combinedPos);
  // Whether Combine would merge the two now (it does nothing otherwise).
  static bool CanCombine(const Fruit* a, const Fruit* b);
  // The scale (and so the radius, in the pieces' parent space) a piece of `kind` takes on the
  // board, from the catalogue, without making one.
  static float ScaleOfKind(FruitKind kind);
  // What merging has done since the last reset: counts for the autoplay and the debug tools.
  using MergeStats = zumbly::MergeStats;
  static MergeStats& Stats() { return Recorder::Merges(); }  // the recorder's merge totals
  static float UniqueZ() { return uniqueZ_; }
  static void SetUniqueZ(float z) { uniqueZ_ = z; }

  // ---- lifecycle
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnCollisionEnter2D(const engine::Collision2D& c) override { OnContact(c, true); }
  void OnCollisionStay2D(const engine::Collision2D& c) override { OnContact(c, false); }

  // ---- state and looks
  FruitKind Kind() const { return kind; }
  engine::Rigidbody2D* Rigid() const { return rigid; }
  const FruitData* Data() const { return data_; }
  FruitState State() const { return currentState_; }
  void SetState(FruitState state);
  bool CombineFlag() const { return combineFlag_; }
  bool DeadlineFlag() const { return deadlineFlag_; }
  void SetDeadlineFlag(bool f) { deadlineFlag_ = f; }
  bool NoMergeFlag() const { return noMergeFlag_; }
  void SetNoMergeFlag(bool f) { noMergeFlag_ = f; }
  bool IsEyesClosed() const { return isEyesClosed_; }
  int CurrentSkin() const { return m_CurSkin_; }
  engine::Collider2D* Collider() const;
  void SetColliderEnabled(bool on);  // the chosen collider on or off; the other stays off

  void SetColor(engine::Color col);
  void SetAlpha(float alpha);
  void UpdateShader();
  void FadeIn(std::function<void()> callback, float duration);
  void Degeneration(float duration, std::function<void(Fruit*)> callback, std::function<void()> interrupt);
  void DelayMerge();  // bars merging for 0.1 s of frame time

  // The coin shower of a big merge, run by the new piece.
  void StartCoinShower(engine::Vector3 screenPosition);

 private:
  void ApplySkin(int skin);
  void OnSkinChanged(int skin);
  void OnScreenSizeChanged(engine::Vector2);
  void ApplyScale();
  void UpdateCollider();
  void ApplyFace();
  void ReadyFaces();
  void OnContact(const engine::Collision2D& c, bool begin);
  engine::Vector3 BodySpriteScale() const;
  // Body, face and glasses at `grow_` of their full size, the face's offset shrunk alike: the
  // pop-in grows the whole piece, not only its body.
  void ApplyGrow();
  engine::Routine PopIn();
  engine::Routine NoMerge();
  engine::Routine FadeInRoutine(std::function<void()> callback, float duration);
  engine::Routine DegenerationRoutine(float duration, std::function<void(Fruit*)> callback, std::function<void()> interrupt);
  engine::Routine CoinShower(engine::Vector3 screenPosition);

  static std::vector<Fruit*> activatedFruits_;
  static engine::FlatMap<int, Fruit*> fruits_;
  static float uniqueZ_;

  const FruitData* data_ = nullptr;
  int m_CurSkin_ = 0;
  bool combineFlag_ = false;
  bool deadlineFlag_ = false;
  float deadlineTick_ = 0;
  bool toRed_ = true;
  FruitState currentState_ = FruitState::Idle;
  bool isEyesClosed_ = false;
  float m_Tick_ = 0;
  float m_IdleRandomInterval_ = 0;
  bool noMergeFlag_ = false;
  float noMergeTick_ = 0;
  float grow_ = 1.0f;  // 0.2 .. 1 during the pop-in
  engine::Vector3 faceScale_{1, 1, 1}, glassesScale_{1, 1, 1};  // as the template made them
  engine::Vector3 glassesPosition_{};
  engine::Subscription skinChanged_;
  engine::Subscription screenSizeChanged_;
};

}  // namespace zumbly
