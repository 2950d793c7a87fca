#include "engine/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/assert.h"
#include "engine/engine.h"
#include "engine/float_path.h"
#include "engine/log.h"

#if !defined(__EMSCRIPTEN__)
// Box2D times each step and its parts for its profile figures, asking the system clock about ten
// times a step; nothing here reads them (a fixed step is simulated time, never wall time), and
// those clock calls were a twentieth of a step. Our definitions answer the library's calls, as
// the float path's do for sinf: the timer reads zero. (The browser build links Box2D statically,
// where its own timer stays.)
b2Timer::b2Timer() {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.0f; }
#endif

namespace engine {

namespace {
PhysicsWorld& World() { return Engine::Current()->physics(); }
b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
Vector2 FromB2(b2Vec2 v) { return {v.x, v.y}; }
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Dynamic: return b2_dynamicBody;
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
  }
  return b2_dynamicBody;
}
}  // namespace

// ------------------------------------------------------------------ contact listener

// What a callback needs of a Box2D contact, copied out so the contact may go before delivery.
// False when a fixture is not one of ours.
bool PhysicsWorld::Capture(b2Contact* c, PendingContact::Type type, bool withPoints, PendingContact& p) {
  p.type = type;
  p.a = ColliderOf(c->GetFixtureA());
  p.b = ColliderOf(c->GetFixtureB());
  if (!p.a || !p.b) return false;
  p.sensor = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
  p.contact = c;
  p.pointCount = 0;
  p.pointsLater = false;
  if (withPoints && !p.sensor) WorkOutPoints(p);
  return true;
}

void PhysicsWorld::WorkOutPoints(PendingContact& p) {
  b2WorldManifold wm;
  p.contact->GetWorldManifold(&wm);
  p.pointCount = std::min(p.contact->GetManifold()->pointCount, 2);
  for (int i = 0; i < p.pointCount; ++i) p.points[static_cast<size_t>(i)] = {FromB2(wm.points[i]), FromB2(wm.normal)};
  p.pointsLater = false;
}

Collision2D& Collision2D::operator=(const Collision2D& o) {
  o.Resolve();
  gameObject = o.gameObject;
  collider = o.collider;
  otherCollider = o.otherCollider;
  rigidbody = o.rigidbody;
  contactCount = o.contactCount;
  contacts = o.contacts;
  source_ = nullptr;
  flip_ = o.flip_;
  return *this;
}

void Collision2D::ResolveFrom() const {
  b2WorldManifold wm;
  source_->GetWorldManifold(&wm);
  const float sign = flip_ ? -1.0f : 1.0f;
  for (int i = 0; i < contactCount; ++i) contacts[static_cast<size_t>(i)] = {FromB2(wm.points[i]), FromB2(wm.normal) * sign};
  source_ = nullptr;
}

// Also the world's contact filter: pairs are asked of the layer matrix with the objects' own
// layers, all 32 of them (Box2D's 16 filter bits cannot hold a 32-layer matrix).
class PhysicsWorld::Listener : public b2ContactListener, public b2ContactFilter {
 public:
  explicit Listener(PhysicsWorld* w) : w_(w) {}
  void BeginContact(b2Contact* c) override { Record(c, PendingContact::Begin); }
  void EndContact(b2Contact* c) override { Record(c, PendingContact::End); }
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    if (!b2ContactFilter::ShouldCollide(a, b)) return false;
    Collider2D* ca = ColliderOf(a);
    Collider2D* cb = ColliderOf(b);
    if (!ca || !cb) return true;
    return (w_->CollisionMask(ca->gameObject()->layer()) >> (cb->gameObject()->layer() & 31)) & 1u;
  }

 private:
  void Record(b2Contact* c, PendingContact::Type type) {
    PendingContact p{};
    // An ending contact has no points worth reporting.
    if (Capture(c, type, type == PendingContact::Begin, p)) w_->Queue(p);
  }
  PhysicsWorld* w_;
};

// ------------------------------------------------------------------ world

PhysicsWorld::PhysicsWorld() : world_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))) {
  listener_ = std::make_unique<Listener>(this);
  world_->SetContactListener(listener_.get());
  world_->SetContactFilter(listener_.get());
  matrix_.fill(0xFFFFFFFFu);
  pending_.reserve(512);
  delivering_.reserve(1024);
  bodies_.reserve(512);
  colliders_.reserve(256);
}

PhysicsWorld::~PhysicsWorld() {
  world_->SetContactListener(nullptr);
  world_->SetContactFilter(nullptr);
}

void PhysicsWorld::AttachCallbacks(bool attach) {
  static b2ContactFilter bare;  // Box2D's own: category and group bits only
  world_->SetContactListener(attach ? listener_.get() : nullptr);
  world_->SetContactFilter(attach ? static_cast<b2ContactFilter*>(listener_.get()) : &bare);
}

void PhysicsWorld::Register(Rigidbody2D* rb) { bodies_.push_back(rb); }
void PhysicsWorld::Unregister(Rigidbody2D* rb) { std::erase(bodies_, rb); }
void PhysicsWorld::Register(Collider2D* c) {
  if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) colliders_.push_back(c);
}
void PhysicsWorld::Unregister(Collider2D* c) { std::erase(colliders_, c); }

void PhysicsWorld::ForgetCollider(Collider2D* c) {
  auto names = [c](const PendingContact& p) { return p.a == c || p.b == c; };
  std::erase_if(pending_, names);
  for (auto& p : delivering_)
    if (names(p)) p.a = p.b = nullptr;
}

void PhysicsWorld::KeepPointsOf(Collider2D* c) {
  if (inCallback_) inCallback_->Resolve();  // the contact it reads may be the one going
  for (PendingContact& p : delivering_)
    if (p.pointsLater && (p.a == c || p.b == c)) WorkOutPoints(p);
}

bool PhysicsWorld::StayHeard(const PendingContact& p) const {
  const uint8_t hook = p.sensor ? kHookTriggerStay : kHookCollisionStay;
  for (Collider2D* side : {p.a, p.b}) {
    GameObject* receivers[2] = {side->gameObject(), nullptr};
    if (Rigidbody2D* rb = side->attachedRigidbody()) receivers[1] = rb->gameObject();
    for (GameObject* go : receivers)
      if (go)
        for (const auto& comp : go->components())
          if (comp->stayHooks_ & hook) return true;
  }
  return false;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  uint32_t ba = 1u << (a & 31), bb = 1u << (b & 31);
  auto& ra = matrix_[static_cast<size_t>(a & 31)];
  auto& rb = matrix_[static_cast<size_t>(b & 31)];
  if (collide) {
    ra |= bb;
    rb |= ba;
  } else {
    ra &= ~bb;
    rb &= ~ba;
  }
}

void PhysicsWorld::PushPoses() {
  // Nothing moved or scaled by code since the last push: every body already has its pose.
  // A body or collider enabled since then set its own pose and shape when it was enabled.
  if (Transform::changeCount() == pushedChangeCount_) return;
  for (Rigidbody2D* rb : bodies_) {
    b2Body* body = rb->body_;
    if (!body || !body->IsEnabled()) continue;
    Transform* t = rb->transform();
    for (Collider2D* c : rb->colliders_)
      if (c->fixture_ && c->transform()->scaleStamp() != c->builtScaleStamp_) c->Reshape();
    if (t->poseDirty()) {
      Vector3 p = t->position();
      body->SetTransform({p.x, p.y}, t->worldRotationZ() * kDeg2Rad);
      NoteWake();
      // Box2D leaves a moved sleeping body asleep, and its contacts stale with it.
      if (body->GetType() != b2_staticBody) body->SetAwake(true);
      t->ClearPoseDirty();
    }
  }
  for (Collider2D* c : colliders_) {
    if (!c->staticBody_ || !c->fixture_) continue;
    if (c->transform()->scaleStamp() != c->builtScaleStamp_) c->Reshape();
    Transform* t = c->transform();
    if (t->poseDirty()) {
      Vector3 p = t->position();
      c->staticBody_->SetTransform({p.x, p.y}, t->worldRotationZ() * kDeg2Rad);
      t->ClearPoseDirty();
    }
  }
  // Hooks run by the pushes above (none today) could move things again: only then look again.
  pushedChangeCount_ = Transform::changeCount();
}

void PhysicsWorld::Step(float dt) {
  world_->Step(dt, velocityIterations, positionIterations);
  anyAwake_ = true;  // until PullPoses has looked
}

void PhysicsWorld::PullPoses() {
  // Everything slept after the last step and nothing has been woken since: the step that just ran
  // cannot have moved a thing, so there is nothing to bring back.
  if (allAsleep_ && wakeStamp_ == pulledWakeStamp_) {
    anyAwake_ = false;
    return;
  }
  bool anyAwake = false;
  for (Rigidbody2D* rb : bodies_) {
    b2Body* body = rb->body_;
    if (!body || !body->IsEnabled() || body->GetType() == b2_staticBody || !body->IsAwake()) continue;
    anyAwake = true;
    Transform* t = rb->transform();
    b2Vec2 p = body->GetPosition();
    float deg = body->GetAngle() * kRad2Deg;
    Vector3 local = t->localPosition();
    float rot = deg;
    if (Transform* parent = t->parent()) {
      Vector3 l = parent->InverseTransformPoint({p.x, p.y, 0});
      local.x = l.x;
      local.y = l.y;
      rot -= parent->worldRotationZ();
    } else {
      local.x = p.x;
      local.y = p.y;
    }
    t->SetLocalPoseFromPhysics(local, rot);
  }
  anyAwake_ = anyAwake;
  allAsleep_ = !anyAwake;
  pulledWakeStamp_ = wakeStamp_;
}

void PhysicsWorld::DeliverContacts() {
  delivering_.clear();
  std::swap(pending_, delivering_);
  const size_t queued = delivering_.size();
  // Persisting contacts: touching, at least one body awake, and not begun in this step. Static
  // bodies never wake, so with every rigid body asleep there are none and the walk is skipped.
  for (b2Contact* c = anyAwake_ ? world_->GetContactList() : nullptr; c; c = c->GetNext()) {
    if (!c->IsTouching() || !c->IsEnabled()) continue;
    if (!c->GetFixtureA()->GetBody()->IsAwake() && !c->GetFixtureB()->GetBody()->IsAwake()) continue;
    bool begun = false;
    for (size_t i = 0; i < queued && !begun; ++i)
      begun = delivering_[i].contact == c && delivering_[i].type == PendingContact::Begin;
    if (begun) continue;
    PendingContact p{};
    if (!Capture(c, PendingContact::Begin, false, p)) continue;  // the type is unused: the stage decides
    // Nobody on either side listens to contacts going on: nothing to deliver.
    if (!StayHeard(p)) continue;
    if (!p.sensor) {
      p.pointCount = std::min(c->GetManifold()->pointCount, 2);
      p.pointsLater = true;
    }
    delivering_.push_back(p);
  }
  for (size_t i = 0; i < delivering_.size(); ++i) {
    const PendingContact& p = delivering_[i];
    int stage = i >= queued ? 1 : (p.type == PendingContact::Begin ? 0 : 2);
    Deliver(p, stage);
  }
  delivering_.clear();
}

void PhysicsWorld::Deliver(const PendingContact& p, int stage) {
  // A contact going on reaches only the components that listen to it going on: the others' hooks
  // do nothing, and every touching pair of pieces is delivered every step.
  const uint8_t stayHook = stage != 1 ? 0 : p.sensor ? kHookTriggerStay : kHookCollisionStay;
  auto hears = [stayHook](const Component* c) { return stayHook == 0 || (c->stayHooks_ & stayHook) != 0; };
  for (int side = 0; side < 2; ++side) {
    Collider2D* self = side == 0 ? p.a : p.b;
    Collider2D* other = side == 0 ? p.b : p.a;
    if (!self || !other) return;  // forgotten while queued
    GameObject* receivers[2] = {self->gameObject(), nullptr};
    if (Rigidbody2D* rb = self->attachedRigidbody(); rb && rb->gameObject() != self->gameObject())
      receivers[1] = rb->gameObject();
    for (GameObject* go : receivers) {
      if (!go || go->destroyed()) continue;
      if (stayHook != 0 && std::none_of(go->components().begin(), go->components().end(),
                                        [&](const auto& comp) { return hears(comp.get()); }))
        continue;
      if (!go->activeInHierarchy()) continue;
      Collision2D col;
      if (!p.sensor) {
        col.gameObject = other->gameObject();
        col.collider = other;
        col.otherCollider = self;
        col.rigidbody = other->attachedRigidbody();
        col.contactCount = p.pointCount;
        if (p.pointsLater) {
          col.source_ = p.contact;
          col.flip_ = side == 1;
        } else {
          for (int i = 0; i < p.pointCount; ++i) {
            auto cp = p.points[static_cast<size_t>(i)];
            if (side == 1) cp.normal = cp.normal * -1.0f;
            col.contacts[static_cast<size_t>(i)] = cp;
          }
        }
      }
      inCallback_ = &col;
      const auto& comps = go->components();
      for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!hears(c) || !c->isActiveAndEnabled()) continue;
        if (p.sensor) {
          if (stage == 0) c->OnTriggerEnter2D(other);
          else if (stage == 1) c->OnTriggerStay2D(other);
          else c->OnTriggerExit2D(other);
        } else {
          if (stage == 0) c->OnCollisionEnter2D(col);
          else if (stage == 1) c->OnCollisionStay2D(col);
          else c->OnCollisionExit2D(col);
        }
      }
      inCallback_ = nullptr;
    }
  }
}

// ------------------------------------------------------------------ rigidbody

Rigidbody2D::~Rigidbody2D() {
  for (Collider2D* c : colliders_) {
    c->rigidbody_ = nullptr;
    World().ForgetCollider(c);
  }
  ReleaseBody();
  if (registered_) World().Unregister(this);
}

// A disabled object takes no room in the world at all: its body (and with it its fixtures) goes,
// and a fresh one is made when it is enabled again. Pooled pieces waiting in their lists then
// cost the simulation nothing.
void Rigidbody2D::ReleaseBody() {
  if (!body_) return;
  World().NoteWake();  // Box2D wakes what rested on it as its contacts go
  for (Collider2D* c : colliders_) {
    World().KeepPointsOf(c);
    c->fixture_ = nullptr;  // Box2D frees the fixtures with the body
  }
  World().world()->DestroyBody(body_);
  body_ = nullptr;
}

void Rigidbody2D::EnsureBody() {
  if (body_) return;
  b2BodyDef def;
  def.type = ToB2(type_);
  Vector3 p = transform()->position();
  def.position = {p.x, p.y};
  def.angle = transform()->worldRotationZ() * kDeg2Rad;
  def.gravityScale = gravityScale_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  def.enabled = false;  // enabled by OnEnable
  body_ = World().world()->CreateBody(&def);
  if (!registered_) {
    World().Register(this);
    registered_ = true;
  }
}

void Rigidbody2D::Awake() { EnsureBody(); }

void Rigidbody2D::OnEnable() {
  EnsureBody();
  World().NoteWake();
  Vector3 p = transform()->position();
  body_->SetTransform({p.x, p.y}, transform()->worldRotationZ() * kDeg2Rad);
  transform()->ClearPoseDirty();
  // A fresh body starts still: a reused (pooled) object never keeps the motion it had.
  body_->SetLinearVelocity({0, 0});
  body_->SetAngularVelocity(0);
  body_->SetEnabled(true);
  body_->SetAwake(true);
  // Colliders that stayed enabled while only this component was off get their fixtures back.
  for (Collider2D* c : colliders_)
    if (c->isActiveAndEnabled() && !c->fixture_) c->CreateFixture();
}

void Rigidbody2D::OnDisable() { ReleaseBody(); }

void Rigidbody2D::SetBodyType(RigidbodyType2D t) {
  World().NoteWake();
  type_ = t;
  for (Collider2D* c : colliders_) World().KeepPointsOf(c);  // Box2D drops the body's contacts
  if (body_) body_->SetType(ToB2(t));
}

void Rigidbody2D::SetGravityScale(float g) {
  World().NoteWake();
  gravityScale_ = g;
  if (body_) {
    body_->SetGravityScale(g);
    body_->SetAwake(true);
  }
}

Vector2 Rigidbody2D::velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : Vector2{}; }
void Rigidbody2D::SetVelocity(Vector2 v) {
  World().NoteWake();
  if (body_) body_->SetLinearVelocity(ToB2(v));
}
float Rigidbody2D::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * kRad2Deg : 0.0f; }
void Rigidbody2D::SetAngularVelocity(float d) {
  World().NoteWake();
  if (body_) body_->SetAngularVelocity(d * kDeg2Rad);
}
float Rigidbody2D::mass() const { return body_ ? body_->GetMass() : 0.0f; }
bool Rigidbody2D::IsAwake() const { return body_ && body_->IsAwake(); }
void Rigidbody2D::WakeUp() {
  World().NoteWake();
  if (body_) body_->SetAwake(true);
}
void Rigidbody2D::Sleep() {
  if (body_) body_->SetAwake(false);
}

// ------------------------------------------------------------------ colliders

Collider2D::~Collider2D() {
  DestroyFixture();
  if (rigidbody_) std::erase(rigidbody_->colliders_, this);
  if (staticBody_) World().world()->DestroyBody(staticBody_);
  staticBody_ = nullptr;
  World().Unregister(this);
  World().ForgetCollider(this);
}

void Collider2D::OnEnable() { CreateFixture(); }
void Collider2D::OnDisable() { DestroyFixture(); }

void Collider2D::SetTrigger(bool t) {
  isTrigger_ = t;
  if (fixture_) fixture_->SetSensor(t);
}

void Collider2D::SetOffset(Vector2 o) {
  offset_ = o;
  if (fixture_) Reshape();
}

b2Body* Collider2D::TargetBody() {
  if (!rigidbody_) rigidbody_ = gameObject()->GetComponentInParent<Rigidbody2D>();
  if (rigidbody_) {
    rigidbody_->EnsureBody();
    if (std::find(rigidbody_->colliders_.begin(), rigidbody_->colliders_.end(), this) == rigidbody_->colliders_.end())
      rigidbody_->colliders_.push_back(this);
    return rigidbody_->body_;
  }
  if (!staticBody_) {
    b2BodyDef def;
    def.type = b2_staticBody;
    Vector3 p = transform()->position();
    def.position = {p.x, p.y};
    def.angle = transform()->worldRotationZ() * kDeg2Rad;
    staticBody_ = World().world()->CreateBody(&def);
    World().Register(this);
  } else if (transform()->poseDirty()) {
    // Moved while it had no fixture: the push skipped it, so it takes its pose here.
    Vector3 p = transform()->position();
    staticBody_->SetTransform({p.x, p.y}, transform()->worldRotationZ() * kDeg2Rad);
    transform()->ClearPoseDirty();
  }
  return staticBody_;
}

Vector2 Collider2D::ScaleXY() const {
  Vector3 s = transform()->lossyScale();
  return {std::fabs(s.x), std::fabs(s.y)};
}

Vector2 Collider2D::ShapeCenter() const {
  const Transform* bodyT = rigidbody_ ? rigidbody_->transform() : transform();
  if (bodyT == transform()) {
    Vector2 s = ScaleXY();
    return {offset_.x * s.x, offset_.y * s.y};
  }
  Vector3 w = transform()->TransformPoint({offset_.x, offset_.y, 0}) - bodyT->position();
  float s, c;
  FloatSinCos(-bodyT->worldRotationZ() * kDeg2Rad, &s, &c);
  return {c * w.x - s * w.y, s * w.x + c * w.y};
}

void Collider2D::CreateFixture() {
  if (fixture_) return;
  b2Body* body = TargetBody();
  if (!body) return;
  World().NoteWake();
  // On the stack: a fixture made during play (a piece from the pool) makes no allocation of ours.
  union Storage {
    Storage() {}
    ~Storage() {}
    b2CircleShape circle;
    b2PolygonShape polygon;
  } storage;
  b2Shape* shape = nullptr;
  FillShape(shape, &storage);
  b2FixtureDef def;
  def.shape = shape;
  def.density = density;
  def.friction = friction;
  def.restitution = bounciness;
  def.isSensor = isTrigger_;
  // Layers are filtered by the world's contact filter, not by Box2D's filter bits.
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  fixture_ = body->CreateFixture(&def);
  shape->~b2Shape();  // Box2D cloned it
  builtScaleStamp_ = transform()->scaleStamp();
  if (body->GetType() != b2_staticBody) body->SetAwake(true);
}

void Collider2D::DestroyFixture() {
  if (!fixture_) return;
  b2Body* body = fixture_->GetBody();
  World().NoteWake();  // as above: what rested on this fixture wakes
  World().KeepPointsOf(this);
  body->DestroyFixture(fixture_);
  fixture_ = nullptr;
}

void Collider2D::Reshape() {
  builtScaleStamp_ = transform()->scaleStamp();
  if (!fixture_) return;
  World().NoteWake();
  b2Shape* shape = fixture_->GetShape();
  FillShape(shape, nullptr);
  b2Body* body = fixture_->GetBody();
  body->ResetMassData();
  // Moving the body to where it is refreshes the broad-phase boxes without losing contacts.
  body->SetTransform(body->GetPosition(), body->GetAngle());
  if (body->GetType() != b2_staticBody) body->SetAwake(true);
}

bool Collider2D::OverlapPoint(Vector2 p) const { return fixture_ && fixture_->TestPoint(ToB2(p)); }

void CircleCollider2D::SetRadius(float r) {
  if (!ENGINE_ASSERT(r >= 0.0f, "circle collider on '{}': radius {} is negative", gameObject()->name(), r)) return;
  radius_ = r;
  if (fixture()) Reshape();
}

float CircleCollider2D::worldRadius() const {
  Vector2 s = ScaleXY();
  return std::max(radius_ * std::max(s.x, s.y), 0.001f);
}

void CircleCollider2D::FillShape(b2Shape*& shape, void* storage) {
  if (storage) shape = new (storage) b2CircleShape();
  auto* c = static_cast<b2CircleShape*>(shape);
  c->m_radius = worldRadius();
  c->m_p = ToB2(ShapeCenter());
}

void BoxCollider2D::SetSize(Vector2 s) {
  if (!ENGINE_ASSERT(s.x >= 0.0f && s.y >= 0.0f, "box collider on '{}': size {}x{} is negative", gameObject()->name(),
                     s.x, s.y))
    return;
  size_ = s;
  if (fixture()) Reshape();
}

void BoxCollider2D::FillShape(b2Shape*& shape, void* storage) {
  if (storage) shape = new (storage) b2PolygonShape();
  auto* p = static_cast<b2PolygonShape*>(shape);
  Vector2 s = ScaleXY();
  float hx = std::max(size_.x * s.x * 0.5f, 0.001f), hy = std::max(size_.y * s.y * 0.5f, 0.001f);
  p->SetAsBox(hx, hy, ToB2(ShapeCenter()), 0.0f);
}

// ------------------------------------------------------------------ queries

namespace {
class ClosestRay : public b2RayCastCallback {
 public:
  explicit ClosestRay(uint32_t mask) : mask_(mask) {}
  float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    Collider2D* c = ColliderOf(f);
    if (!c || !(mask_ & (1u << (c->gameObject()->layer() & 31)))) return -1.0f;
    hit.collider = c;
    hit.point = FromB2(point);
    hit.normal = FromB2(normal);
    frac = fraction;
    return fraction;
  }
  RaycastHit2D hit;
  float frac = 1;

 private:
  uint32_t mask_;
};

class PointQuery : public b2QueryCallback {
 public:
  PointQuery(b2Vec2 p, uint32_t mask) : p_(p), mask_(mask) {}
  bool ReportFixture(b2Fixture* f) override {
    Collider2D* c = ColliderOf(f);
    if (!c || !(mask_ & (1u << (c->gameObject()->layer() & 31)))) return true;
    if (!f->TestPoint(p_)) return true;
    found = c;
    return false;
  }
  Collider2D* found = nullptr;

 private:
  b2Vec2 p_;
  uint32_t mask_;
};
}  // namespace

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask) {
  float len = direction.Length();
  if (len < 1e-9f || distance <= 0) return {};
  Vector2 d = direction / len;
  ClosestRay cb(layerMask);
  Vector2 end = origin + d * distance;
  World().world()->RayCast(&cb, ToB2(origin), ToB2(end));
  if (cb.hit.collider) cb.hit.distance = cb.frac * distance;
  return cb.hit;
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, uint32_t layerMask) {
  PointQuery q(ToB2(point), layerMask);
  b2AABB box;
  box.lowerBound = {point.x - 0.001f, point.y - 0.001f};
  box.upperBound = {point.x + 0.001f, point.y + 0.001f};
  World().world()->QueryAABB(&q, box);
  return q.found;
}

RaycastHit2D Physics2D::GetRayIntersection(Vector3 origin, Vector3 direction, float distance, uint32_t layerMask) {
  // Colliders are flat in z: a ray along z meets one exactly where its (x, y) lies inside it.
  RaycastHit2D hit;
  if (distance <= 0) return hit;
  Vector2 p = origin.xy();
  if (std::fabs(direction.z) > 1e-6f) {
    // Where the ray crosses z = 0 (the board's plane), if it does within the distance.
    float t = -origin.z / direction.z;
    if (t >= 0 && t <= distance * Vector3{direction}.Length()) p = (origin + direction * t).xy();
  }
  if (Collider2D* c = OverlapPoint(p, layerMask)) {
    hit.collider = c;
    hit.point = p;
  }
  return hit;
}

void Physics2D::SyncTransforms() { World().PushPoses(); }

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) { World().SetLayerCollision(a, b, !ignore); }
bool Physics2D::GetIgnoreLayerCollision(int a, int b) { return !(World().CollisionMask(a) & (1u << (b & 31))); }
Vector2 Physics2D::gravity() { return FromB2(World().world()->GetGravity()); }
void Physics2D::SetGravity(Vector2 g) { World().world()->SetGravity(ToB2(g)); }

void LayerMask::SetLayerName(int layer, const std::string& name) {
  World().layerNames()[static_cast<size_t>(layer & 31)] = name;
}
int LayerMask::NameToLayer(const std::string& name) {
  auto& names = World().layerNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (!name.empty() && names[i] == name) return static_cast<int>(i);
  return -1;
}
uint32_t LayerMask::GetMask(const std::string& name) {
  int l = NameToLayer(name);
  return l < 0 ? 0u : (1u << l);
}

}  // namespace engine
