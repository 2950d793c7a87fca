// 2D physics on Box2D: bodies and colliders follow their components (enabled flag, gravity
// scale, trigger flag, layer, transform scale); contacts are collected during the step and
// delivered after it as begin / stay / end, with contact points.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Contact;
class b2Shape;

namespace engine {

class Rigidbody2D;
class Collider2D;
class PhysicsWorld;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

struct ContactPoint2D {
  Vector2 point;
  Vector2 normal;
};

// What a collision callback receives, from the receiver's side: `collider` is the other one.
// Valid for the call only: the engine reuses it, and the colliders it names may be disabled or
// destroyed by the time the next callback runs. The points of a contact that goes on ("stay")
// are worked out when first read; a copy has them worked out already.
struct Collision2D {
  GameObject* gameObject = nullptr;
  Collider2D* collider = nullptr;
  Collider2D* otherCollider = nullptr;  // the receiver's own collider
  Rigidbody2D* rigidbody = nullptr;
  int contactCount = 0;
  mutable std::array<ContactPoint2D, 2> contacts{};
  const ContactPoint2D& GetContact(int i) const {
    Resolve();
    return contacts.at(static_cast<size_t>(i));
  }

  Collision2D() = default;
  Collision2D(const Collision2D& o) { *this = o; }
  Collision2D& operator=(const Collision2D& o);

 private:
  friend class PhysicsWorld;
  void Resolve() const {
    if (source_) ResolveFrom();
  }
  void ResolveFrom() const;
  mutable b2Contact* source_ = nullptr;  // the live contact while the points are not worked out
  bool flip_ = false;                    // the receiver is the contact's second fixture
};

// A body in the world. Disabling it (or its object) destroys its Box2D body and fixtures;
// enabling it builds fresh ones at the transform's pose, at rest. Nothing Box2D-side survives a
// disable.
class Rigidbody2D : public Component {
 public:
  Rigidbody2D() { colliders_.reserve(2); }  // a piece's two shapes join without growing the list
  ~Rigidbody2D() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  RigidbodyType2D bodyType() const { return type_; }
  void SetBodyType(RigidbodyType2D t);
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float g);
  Vector2 velocity() const;
  void SetVelocity(Vector2 v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degPerSec);
  float mass() const;
  bool IsAwake() const;
  void WakeUp();
  void Sleep();
  // Owned by the engine; null while disabled, and a different body after each enable: do not
  // keep it past the current call.
  b2Body* body() const { return body_; }

 private:
  friend class Collider2D;
  friend class PhysicsWorld;
  void EnsureBody();
  void ReleaseBody();
  b2Body* body_ = nullptr;
  bool registered_ = false;
  RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
  float gravityScale_ = 1.0f;
  std::vector<Collider2D*> colliders_;
};

class Collider2D : public Component {
 public:
  ~Collider2D() override;
  void OnEnable() override;
  void OnDisable() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool t);
  Vector2 offset() const { return offset_; }
  void SetOffset(Vector2 o);
  // Read when the fixture is built (enable, or the body's rebuild): a change takes effect at
  // the next disable and enable, not at once.
  float friction = 0.4f;
  float bounciness = 0.0f;
  float density = 1.0f;

  // Borrowed: the body on this object or a parent, or null (then the collider has its own
  // static body).
  Rigidbody2D* attachedRigidbody() const { return rigidbody_; }
  // Owned by the engine; null while disabled and rebuilt on every enable: do not keep it.
  b2Fixture* fixture() const { return fixture_; }
  bool OverlapPoint(Vector2 worldPoint) const;

 protected:
  // Writes the shape for the current world scale into the fixture's shape, or, given `storage`
  // (room for any Box2D shape, on the caller's stack: Box2D copies it), into a fresh one there.
  virtual void FillShape(b2Shape*& shape, void* storage) = 0;
  Vector2 ShapeCenter() const;  // offset in the body's frame, scaled
  Vector2 ScaleXY() const;
  void Reshape();  // size or scale changed: rewrite the shape in place, keep the contacts

 private:
  friend class PhysicsWorld;
  friend class Rigidbody2D;
  void CreateFixture();
  void DestroyFixture();
  b2Body* TargetBody();
  Rigidbody2D* rigidbody_ = nullptr;
  b2Body* staticBody_ = nullptr;  // own static body when no rigidbody holds this collider
  b2Fixture* fixture_ = nullptr;
  Vector2 offset_{};
  bool isTrigger_ = false;
  uint32_t builtScaleStamp_ = 0;
  Vector2 builtScale_{};
};

class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  float worldRadius() const;

 protected:
  void FillShape(b2Shape*& shape, void* storage) override;

 private:
  float radius_ = 0.5f;
};

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size() const { return size_; }
  void SetSize(Vector2 s);

 protected:
  void FillShape(b2Shape*& shape, void* storage) override;

 private:
  Vector2 size_{1, 1};
};

// `collider` is borrowed: valid until its object is destroyed (frame end or scene unload).
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vector2 point;
  Vector2 normal;
  float distance = 0;
  explicit operator bool() const { return collider != nullptr; }
};

// Static queries and settings of the current engine's physics.
class Physics2D {
 public:
  static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask = 0xFFFFFFFFu);
  // A ray along z through 2D colliders: hits the first collider under the ray's (x, y).
  static RaycastHit2D GetRayIntersection(Vector3 origin, Vector3 direction, float distance,
                                         uint32_t layerMask = 0xFFFFFFFFu);
  static Collider2D* OverlapPoint(Vector2 point, uint32_t layerMask = 0xFFFFFFFFu);
  // The queries see bodies where the last physics step left them. Objects moved by code since
  // then (a board just restored, say, on a paused board that takes no step) reach their bodies
  // at the next step, or at once with this.
  static void SyncTransforms();
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
  static Vector2 gravity();
  static void SetGravity(Vector2 g);
};

class LayerMask {
 public:
  static void SetLayerName(int layer, const std::string& name);
  static int NameToLayer(const std::string& name);  // -1 when unknown
  static uint32_t GetMask(const std::string& name);
};

// The world behind it all; one per engine.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();

  // Owned by this world; bodies and fixtures made on it directly are the caller's to destroy.
  b2World* world() { return world_.get(); }
  // For the benchmarks' bare steps of this very world: false unhooks our contact listener and
  // layer filter from Box2D (contacts that begin or end meanwhile are not reported), true
  // hooks them back.
  void AttachCallbacks(bool attach);
  void Step(float dt);
  void DeliverContacts();  // after the step: begin / stay / end callbacks
  void PushPoses();        // code-moved transforms to their bodies
  void PullPoses();        // simulated bodies back to their transforms

  int velocityIterations = 8;
  int positionIterations = 3;

  uint32_t CollisionMask(int layer) const { return matrix_[static_cast<size_t>(layer) & 31u]; }
  void SetLayerCollision(int a, int b, bool collide);
  std::array<std::string, 32>& layerNames() { return layerNames_; }

  struct PendingContact {
    enum Type : uint8_t { Begin, End } type;
    bool sensor;
    bool pointsLater;  // a contact that goes on: its points are worked out if a callback reads them
    Collider2D* a;
    Collider2D* b;
    b2Contact* contact;
    int pointCount;
    std::array<ContactPoint2D, 2> points;
  };

 private:
  // Bodies and colliders keep the bookkeeping; the game reaches the world only through them.
  friend class Rigidbody2D;
  friend class Collider2D;
  class Listener;
  void Register(Rigidbody2D* rb);
  void Unregister(Rigidbody2D* rb);
  void Register(Collider2D* c);
  void Unregister(Collider2D* c);
  void ForgetCollider(Collider2D* c);  // drop queued events that name it
  // A fixture of `c` is about to go, and its Box2D contacts with it: contacts still being
  // delivered that name it get their points worked out now.
  void KeepPointsOf(Collider2D* c);
  // Something may have woken a body (moved, enabled, pushed, reshaped): the next pull looks.
  void NoteWake() { ++wakeStamp_; }
  void Queue(const PendingContact& p) { pending_.push_back(p); }
  static bool Capture(b2Contact* c, PendingContact::Type type, bool withPoints, PendingContact& p);
  void Deliver(const PendingContact& p, int stage);  // stage 0 begin, 1 stay, 2 end
  bool StayHeard(const PendingContact& p) const;     // some receiver has a stay hook for it
  static void WorkOutPoints(PendingContact& p);
  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  std::vector<PendingContact> pending_;
  std::vector<PendingContact> delivering_;
  const Collision2D* inCallback_ = nullptr;  // the one a callback holds now
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> colliders_;
  std::array<uint32_t, 32> matrix_;
  std::array<std::string, 32> layerNames_;
  uint32_t pushedChangeCount_ = 0;  // Transform::changeCount() at the last full push
  bool anyAwake_ = true;            // some body awake after the last step (set by PullPoses)
  bool allAsleep_ = false;          // the last full pull found every body asleep
  uint64_t wakeStamp_ = 0;          // counts our calls that can wake a body
  uint64_t pulledWakeStamp_ = 0;    // wakeStamp_ at the last full pull
};

}  // namespace engine
