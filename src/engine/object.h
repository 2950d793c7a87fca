// The object model: scene objects own their components and carry a transform; components get
// their lifecycle hooks from the engine only (see engine.h for the frame order).
//
// Lifetimes. A scene owns its objects; an object owns its transform and its components. Every
// other pointer to them is a plain borrowed one, valid until the object is destroyed: at the end
// of the frame that asked (GameObject::Destroy), or when its scene is unloaded (unless it was
// kept with DontDestroyOnLoad). Pooled objects are never destroyed; see game/object_pool.h for
// what a Free means to a held pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Component;
class Scene;
class DormantObject;
class Collider2D;
struct Collision2D;

// Position, Euler angles (degrees) and scale relative to the parent. Only rotation about z is
// meaningful in this 2D world, but all three angles are stored and saved as given.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  // Reparents at once; `parent` is borrowed and must be in the same scene. No hook runs: an
  // object that becomes active or inactive by the move gets its hooks at its next SetActive, so
  // reparent inactive objects, or within one active tree.
  void SetParent(Transform* parent, bool worldPositionStays = false);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  Transform* Find(const std::string& name) const;

  const Vector3& localPosition() const { return localPosition_; }
  const Vector3& localEulerAngles() const { return localEulerAngles_; }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalPosition(Vector3 p);
  void SetLocalEulerAngles(Vector3 e);
  void SetLocalScale(Vector3 s);

  // World space (2D composition: scale, then rotation about z, then translation; z adds up).
  Vector3 position() const;
  void SetPosition(Vector3 world);
  float worldRotationZ() const;  // degrees
  Vector3 lossyScale() const;
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  // Set when the pose was changed by code since the physics last looked (bodies follow it).
  bool poseDirty() const { return poseDirty_; }
  uint32_t scaleStamp() const { return scaleStamp_; }
  // Counts pose and scale changes of every transform, so the physics can tell in one look that
  // no body needs pushing (a settled board moves nothing by code).
  static uint32_t changeCount() { return changeCount_; }

 private:
  friend class Engine;
  friend class PhysicsWorld;
  friend class Rigidbody2D;
  friend class Collider2D;
  friend class DormantObject;
  void MarkDirty(bool scaleChanged);
  void ClearPoseDirty() { poseDirty_ = false; }
  // The physics writes a simulated pose back without marking it dirty.
  void SetLocalPoseFromPhysics(Vector3 pos, float rotationZ);

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  int dormantChildren_ = 0;  // dormant objects that will hang here when woken: room is kept
  Vector3 localPosition_{};
  Vector3 localEulerAngles_{};
  Vector3 localScale_{1, 1, 1};
  bool poseDirty_ = true;
  uint32_t scaleStamp_ = 0;
  static inline uint32_t changeCount_ = 0;
};

// Which per-frame hooks a component type overrides, so the engine calls only those; and which
// "stay" contact hooks, so that contacts that go on are delivered only where they are heard.
enum HookBits : uint8_t {
  kHookUpdate = 1,
  kHookLateUpdate = 2,
  kHookFixedUpdate = 4,
  kHookCollisionStay = 8,
  kHookTriggerStay = 16,
};

class Component {
 public:
  // Where a component is in its life. Created: not woken yet (its object was never active).
  // Awake: woken, not enabled (disabled, or its object inactive). Enabled: the enabled hook ran
  // and no disabled hook since. Destroyed: its destruction hook ran; the engine frees it at once.
  enum class Stage : uint8_t { Created, Awake, Enabled, Destroyed };

  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  int GetInstanceID() const { return instanceId_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return stage_ == Stage::Enabled; }
  Stage stage() const { return stage_; }

  template <typename T>
  T* GetComponent() const;

  // Lifecycle hooks, called by the engine only. A hook may create, activate, deactivate and
  // destroy objects (destruction waits for the end of the frame, so `this` stays valid for the
  // rest of the hook), start routines and subscribe; it must not delete anything itself. Awake
  // may deactivate its own object: the remaining components then wait for the next activation.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  // Last hook of a life; the component is freed right after. Drop every pointer others hold
  // to it here (subscription handles do that by themselves).
  virtual void OnDestroy() {}
  // Contact hooks run after the physics step, never inside it. The Collision2D (and the
  // Collider2D pointer of the trigger hooks) is valid for the call only: copy what you keep.
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionStay2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D*) {}
  virtual void OnTriggerStay2D(Collider2D*) {}
  virtual void OnTriggerExit2D(Collider2D*) {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationQuit() {}

  // Routines (see routine.h): run at once up to the first wait, stopped with the owner. The
  // routine's frame is owned by the engine and freed when it ends or is stopped.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Engine;
  friend class PhysicsWorld;
  GameObject* gameObject_ = nullptr;
  int instanceId_ = 0;
  uint8_t hooks_ = 0;       // kHookUpdate, kHookLateUpdate, kHookFixedUpdate
  uint8_t stayHooks_ = 0;   // kHookCollisionStay, kHookTriggerStay
  Stage stage_ = Stage::Created;
  bool enabled_ = true;       // the component's own switch; the stage says whether it took effect
  bool started_ = false;      // Start has run (once in a life)
  bool startQueued_ = false;
  bool inHookLists_ = false;  // started and enabled: in the engine's per-frame lists
};

class GameObject {
 public:
  GameObject(std::string name, Scene* scene);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // Makes an object in the current scene (active unless said otherwise), owned by that scene;
  // the pointer returned is borrowed. Inside a build scope its hooks wait for the scope's end.
  static GameObject* Create(const std::string& name, Transform* parent = nullptr, bool active = true);

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  int layer() const { return layer_; }
  void SetLayer(int layer);
  int GetInstanceID() const { return instanceId_; }
  Transform* transform() { return &transform_; }
  const Transform* transform() const { return &transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  // The object owns the new component; the pointer returned is borrowed for the object's life.
  // On an active object (outside a build scope) Awake and OnEnable run before this returns.
  template <typename T, typename... A>
  T* AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    // A hook counts as overridden when &T::Hook is no longer Component's own member.
    uint8_t hooks = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) hooks |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>) hooks |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>) hooks |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionStay2D), decltype(&Component::OnCollisionStay2D)>)
      hooks |= kHookCollisionStay;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay2D), decltype(&Component::OnTriggerStay2D)>)
      hooks |= kHookTriggerStay;
    Attach(std::move(c), hooks);
    return raw;
  }

  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Deferred to the end of the frame: the object and its children get OnDisable (if enabled)
  // and OnDestroy then, and are freed. Pointers stay valid until then; destroyed() says so.
  static void Destroy(GameObject* obj);
  // Moves the object's whole tree (from its root) into the scene kept across loads.
  static void DontDestroyOnLoad(GameObject* obj);
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
  bool destroyed() const { return destroyed_; }
  // Built ahead of need and not woken yet (see DormantObject).
  bool dormant() const { return dormant_ != nullptr; }

 private:
  friend class Engine;
  friend class Transform;
  friend class Scene;
  friend class Component;
  friend class DormantObject;
  void Attach(std::unique_ptr<Component> c, uint8_t hooks);
  void Activate();    // runs creation/enabled hooks down the hierarchy that is now active
  void Deactivate();  // runs disabled hooks and stops routines down the hierarchy

  std::string name_;
  Scene* scene_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  DormantObject* dormant_ = nullptr;  // the build it belongs to until it is woken
  int instanceId_ = 0;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool dontDestroyOnLoad_ = false;
  bool destroyed_ = false;
  bool building_ = false;  // made inside a build scope: hooks wait until the scope closes
};

// Long-lived services: the first copy becomes `instance` and is kept across scene loads; a later
// copy (a scene holding one loaded again) removes its own object. True when `self` is the one.
template <typename T>
bool ClaimSingleInstance(T* self, T*& instance) {
  if (instance && instance != self) {
    GameObject::Destroy(self->gameObject());
    return false;
  }
  instance = self;
  GameObject::DontDestroyOnLoad(self->gameObject());
  return true;
}

// On destruction: clears `instance` if `self` held it; true when it did.
template <typename T>
bool ReleaseSingleInstance(T* self, T*& instance) {
  if (instance != self) return false;
  instance = nullptr;
  return true;
}

// Calls fn(object) on `root` and every object below it, parents before children, in child order.
// fn must not reparent or destroy while the walk runs.
template <typename F>
void ForEachInTree(GameObject* root, F&& fn) {
  fn(root);
  for (Transform* child : root->transform()->children()) ForEachInTree(child->gameObject(), fn);
}

template <typename T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <typename T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (Transform* child : transform_.children())
    child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

template <typename T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine
