/*
 * Links transforms into a tree, works out world poses by walking it, and turns changes of activity
 * into calls to the current engine. Scenes own their objects and objects own their components,
 * while the links between transforms are plain pointers that SetParent updates on both sides. An
 * object made while a build is open is queued and marked; until the mark goes, attaching, enabling
 * or activating on it wakes nothing. Activity is a chain: an object counts as active only when it
 * and all its ancestors are.
 */
#include "engine/object.h"

#include <algorithm>
#include <cmath>

#include "engine/assert.h"
#include "engine/engine.h"
#include "engine/float_path.h"
#include "engine/scene.h"

namespace engine {

// ---------------------------------------------------------------- Transform

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  // A dormant object joins a parent outside its build only when it is woken.
  if (!ENGINE_ASSERT(!owner_->dormant_ || (parent && parent->owner_->dormant_ == owner_->dormant_),
                     "'{}' is dormant: it cannot be moved out of its build", owner_->name()))
    return;
  // Read before the link changes, since both walk up through the old parent.
  Vector3 world = position();
  float worldRot = worldRotationZ();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(world);
    float prz = parent_ ? parent_->worldRotationZ() : 0.0f;
    // A world angle of 90 under a parent at 30 becomes 60 here. The local scale is not adjusted,
    // so the object may change its size in the world.
    localEulerAngles_.z = worldRot - prz;
  }
  // Activity may have changed with the new parent; the game only reparents inactive objects or
  // objects within one active tree, so hooks are left to the next SetActive.
  MarkDirty(true);
}

// Looks at direct children only, and the first of two with the same name wins.
Transform* Transform::Find(const std::string& name) const {
  for (Transform* c : children_)
    if (c->gameObject()->name() == name) return c;
  return nullptr;
}

// Setting what is already there changes nothing: markers and held pieces placed every physics
// step would otherwise make the physics push every body's pose on every step.
void Transform::SetLocalPosition(Vector3 p) {
  if (p == localPosition_) return;
  localPosition_ = p;
  MarkDirty(false);
}

void Transform::SetLocalEulerAngles(Vector3 e) {
  if (e == localEulerAngles_) return;
  localEulerAngles_ = e;
  MarkDirty(false);
}

void Transform::SetLocalScale(Vector3 s) {
  if (s == localScale_) return;
  localScale_ = s;
  MarkDirty(true);
}

void Transform::MarkDirty(bool scaleChanged) {
  ++changeCount_;
  poseDirty_ = true;
  if (scaleChanged) ++scaleStamp_;
  // World poses depend on the ancestors, so a change reaches the whole subtree.
  for (Transform* c : children_) c->MarkDirty(scaleChanged);
}

// Bypasses MarkDirty, so a pose that came from the physics is not flagged as a change to push
// back.
void Transform::SetLocalPoseFromPhysics(Vector3 pos, float rotationZ) {
  localPosition_ = pos;
  localEulerAngles_.z = rotationZ;
  // Children (sprites, faces) hang off this pose; they are not bodies of their own.
}

// Climbs from this transform to the root, at each level scaling, then rotating about z, then
// moving. With scale 2, angle 90 and position (5, 0), the point (1, 0) becomes (2, 0), then (0,
// 2), then (5, 2). Depth is only added up, never scaled.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = local;
  for (const Transform* t = this; t; t = t->parent_) {
    float sx = p.x * t->localScale_.x, sy = p.y * t->localScale_.y;
    float a = t->localEulerAngles_.z * kDeg2Rad;
    float s, c;
    FloatSinCos(a, &s, &c);
    p = {t->localPosition_.x + c * sx - s * sy, t->localPosition_.y + s * sx + c * sy, t->localPosition_.z + p.z};
  }
  return p;
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

// Undoes TransformPoint: the recursion handles the root first, and each level moves, rotates and
// scales back in the opposite order, so (5, 2) in that example gives (1, 0) again.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = p - localPosition_;
  float a = -localEulerAngles_.z * kDeg2Rad;
  float s, c;
  FloatSinCos(a, &s, &c);
  float rx = c * p.x - s * p.y, ry = s * p.x + c * p.y;
  // A scale of about zero has no inverse; its axis yields 0 instead of an infinite value.
  auto inv = [](float v) { return std::fabs(v) > 1e-12f ? 1.0f / v : 0.0f; };
  return {rx * inv(localScale_.x), ry * inv(localScale_.y), p.z};
}

void Transform::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

float Transform::worldRotationZ() const {
  float r = 0;
  for (const Transform* t = this; t; t = t->parent_) r += t->localEulerAngles_.z;
  return r;
}

Vector3 Transform::lossyScale() const {
  Vector3 s{1, 1, 1};
  for (const Transform* t = this; t; t = t->parent_)
    s = {s.x * t->localScale_.x, s.y * t->localScale_.y, s.z * t->localScale_.z};
  return s;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_->transform(); }

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // At these two stages, and below for an inactive or still building object, only the flag is
  // recorded.
  if (stage_ == Stage::Created || stage_ == Stage::Destroyed) return;
  if (!gameObject_->activeInHierarchy() || gameObject_->building_) return;
  if (enabled) Engine::Current()->WakeAndEnable(this);
  else Engine::Current()->Disable(this);
}

void Component::StopAllCoroutines() { Engine::Current()->routines().StopAll(this); }

RoutineId Component::StartCoroutine(Routine routine) {
  return Engine::Current()->routines().Start(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) { Engine::Current()->routines().Stop(id); }

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene), transform_(this) {}

GameObject::~GameObject() {
  // Components go in reverse order, so colliders leave before the body that holds them.
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(const std::string& name, Transform* parent, bool active) {
  Engine* e = Engine::Current();
  Scene* scene = parent ? parent->gameObject()->scene() : e->activeScene();
  auto obj = std::make_unique<GameObject>(name, scene);
  GameObject* raw = obj.get();
  // Inside a dormant build, or under a dormant object: dormant too.
  if (DormantObject* d = parent && parent->gameObject()->dormant_ ? parent->gameObject()->dormant_ : e->dormantBuild_) {
    // The dormant build takes the object over, so it gets no instance id and no place in the
    // scene's list here.
    raw->activeSelf_ = active;
    d->Add(std::move(obj), parent);
    return raw;
  }
  raw->instanceId_ = e->NextInstanceId();
  scene->objects_.push_back(std::move(obj));
  if (parent) raw->transform_.SetParent(parent);
  raw->activeSelf_ = active;
  if (e->buildDepth_ > 0) {
    raw->building_ = true;
    e->QueueAwaken(raw);
  }
  return raw;
}

void GameObject::SetLayer(int layer) { layer_ = layer; }

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject()->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  // Taken before the flag changes. Under an inactive parent both answers are false, so no hooks
  // run.
  bool was = activeInHierarchy();
  activeSelf_ = active;
  if (building_ || destroyed_) return;
  bool now = activeInHierarchy();
  if (!was && now) Activate();
  else if (was && !now) Deactivate();
}

void GameObject::Attach(std::unique_ptr<Component> c, uint8_t hooks) {
  Engine* e = Engine::Current();
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->hooks_ = hooks & (kHookUpdate | kHookLateUpdate | kHookFixedUpdate);
  raw->stayHooks_ = hooks & (kHookCollisionStay | kHookTriggerStay);
  components_.push_back(std::move(c));
  if (dormant_) {
    dormant_->Add(raw);  // its id waits for the wake
    return;
  }
  raw->instanceId_ = e->NextInstanceId();
  // On an object that is already active the component is woken at once, within this call.
  if (building_ || !activeInHierarchy()) return;
  e->WakeAndEnable(raw);
}

void GameObject::Activate() {
  if (building_ || destroyed_) return;
  if (!Engine::Current()->WakeAndEnableAll(this)) return;
  // Own components come first, then children. Hooks may add children or switch this object off
  // midway, so the count and the activity are read again each turn.
  for (size_t i = 0; i < transform_.children().size(); ++i) {
    GameObject* child = transform_.children()[i]->gameObject();
    if (child->activeSelf_ && activeInHierarchy()) child->Activate();
  }
}

void GameObject::Deactivate() {
  Engine* e = Engine::Current();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    e->Disable(c);
    e->routines().StopAll(c);
  }
  for (size_t i = 0; i < transform_.children().size(); ++i) {
    GameObject* child = transform_.children()[i]->gameObject();
    // A child switched off by its own flag was not running, so its subtree is skipped.
    if (child->activeSelf_) child->Deactivate();
  }
}

void GameObject::Destroy(GameObject* obj) {
  if (!obj || obj->destroyed_) return;
  Engine::Current()->QueueDestroy(obj);
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  Engine* e = Engine::Current();
  // Only whole trees move: the root of the object's tree.
  Transform* root = obj->transform();
  while (root->parent()) root = root->parent();
  // The tree is collected first, so that no object changes its scene during the walk.
  std::vector<GameObject*> tree;
  ForEachInTree(root->gameObject(), [&](GameObject* g) { tree.push_back(g); });
  for (GameObject* g : tree) {
    g->dontDestroyOnLoad_ = true;
    Scene* from = g->scene_;
    if (from == e->persistentScene()) continue;
    auto it = std::find_if(from->objects_.begin(), from->objects_.end(),
                           [g](const std::unique_ptr<GameObject>& p) { return p.get() == g; });
    if (it == from->objects_.end()) continue;
    // The owning pointer is moved, not the object, so g stays valid. The emptied slot is erased
    // next, and scene_ must follow because it tells the next call which list to search.
    e->persistentScene()->objects_.push_back(std::move(*it));
    from->objects_.erase(it);
    g->scene_ = e->persistentScene();
  }
}

// ---------------------------------------------------------------- Scene

GameObject* Scene::Find(const std::string& name) const {
  // Goes through the list in order and returns the first match; inactive objects are found too,
  // destroyed ones are not.
  for (const auto& o : objects_)
    if (!o->destroyed() && o->name() == name) return o.get();
  return nullptr;
}

}  // namespace engine
