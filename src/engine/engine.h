// The engine: owns the scenes, time, routines, physics and input, and runs the frame.
//
// One frame, in this order:
//   1. input is polled;
//   2. fixed steps while the scaled accumulator holds one: FixedUpdate, a physics step, contact
//      and trigger callbacks, routines waiting for the step;
//   3. Update, routines waiting for the next frame or for time, LateUpdate;
//   4. deferred destruction and scene loads, then render.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/callback.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace engine {

struct TimeState {
  float delta = 0;
  float unscaledDelta = 0;
  float fixedDelta = 0.02f;
  float timeScale = 1;
  float maximumDelta = 1.0f / 3.0f;
  double time = 0;
  double unscaledTime = 0;
  double realtime = 0;
  double fixedAccumulator = 0;
  int64_t frameCount = 0;
  bool inFixed = false;
  int targetFrameRate = 60;
};

struct Sprite;

// Backends the engine calls at fixed points of the frame; each has a null twin.
class FrameBackend {
 public:
  virtual ~FrameBackend() = default;
  virtual void PollInput() {}
  virtual void Render() {}
  // Makes a sprite ready to draw at any size it may take on screen (its picture and the halved
  // copies a small draw reads), so the frame that first shows it asks for no memory.
  virtual void ReadyToDraw(const Sprite&) {}
};

struct ScreenState {
  int width = 1080;
  int height = 1920;
  bool fullScreen = false;
  Rect safeArea{0, 0, 1080, 1920};
};

// An object built ahead of need (Engine::BuildDormant): all of its memory is made (its objects,
// their components and lists) but the engine does not know it yet. It has no instance ids, no
// hook has run, it is in no scene's list and under no parent outside itself, and it has no body
// in the physics. Engine::Wake turns it into exactly what a fresh build would make at that
// moment: same ids in the same order, same hooks. Freed with this record unless woken.
class DormantObject {
 public:
  DormantObject() = default;
  ~DormantObject();
  DormantObject(const DormantObject&) = delete;
  DormantObject& operator=(const DormantObject&) = delete;

  GameObject* root() const { return root_; }

 private:
  friend class Engine;
  friend class GameObject;
  // What a fresh build would have told the engine, in its order: an object made (its parent when
  // that is outside this build) or a component added.
  struct Step {
    GameObject* object = nullptr;
    Component* component = nullptr;
    Transform* outsideParent = nullptr;
  };
  void Add(std::unique_ptr<GameObject> obj, Transform* parent);
  void Add(Component* c) { steps_.push_back({nullptr, c, nullptr}); }

  std::vector<Step> steps_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // in the order they were made
  GameObject* root_ = nullptr;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current() { return current_; }

  // Runs one frame of `unscaledDelta` seconds (clamped to the maximum delta). Without `render`
  // the backend is not asked to draw it (a loop that runs several frames a turn draws the last).
  void Frame(float unscaledDelta, bool render = true);
  // Runs frames of `dt` until `seconds` of unscaled time have passed.
  void Advance(float seconds, float dt = 1.0f / 60.0f);
  void FixedSteps(int n);  // n frames of exactly one fixed step each
  // One physics step as a frame runs it: FixedUpdate, poses to the bodies, the step, poses back,
  // contact callbacks, routines waiting for the step. Frame() calls it; benchmarks time it alone.
  void FixedStep();

  TimeState& timeState() { return time_; }
  ScreenState& screen() { return screen_; }
  PhysicsWorld& physics() { return *physics_; }  // owned by the engine, lives as long as it
  RoutineScheduler& routines() { return routines_; }

  const Clock& clock() const { return *clock_; }
  void SetClock(std::unique_ptr<Clock> c) { clock_ = std::move(c); }

  // Borrowed: the backend must outlive its use here; set null before it goes.
  void SetBackend(FrameBackend* b) { backend_ = b; }
  FrameBackend* backend() const { return backend_; }

  // Scenes.
  Scene* activeScene() const { return active_.get(); }
  Scene* persistentScene() const { return persistent_.get(); }
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return builders_.count(name) != 0; }
  void LoadScene(const std::string& name);       // at the end of this frame
  void LoadSceneAsync(const std::string& name);  // at the end of the next frame
  // At once (tests and start-up): destroys every object of the old scene but the kept ones,
  // without waiting for the frame's end. Never call it from a hook of an object it destroys.
  void LoadSceneNow(const std::string& name);
  // Raised after a load has built the new scene; the Scene pointer is valid until the next load.
  Event<Scene*>& sceneLoaded() { return sceneLoaded_; }

  // Objects.
  // Builds the template inside a build scope; the new object belongs to the current scene (the
  // pointer is borrowed). `parent` is borrowed. Null for an empty template.
  GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
  // Runs `build` (which makes objects as a template does, and returns the root) dormant: see
  // DormantObject. Null when it returns null. Parents it names outside itself must outlive the
  // record or its wake, and the record must not outlive the scene it was built in: it is woken
  // into that scene. Dormant builds do not nest.
  std::unique_ptr<DormantObject> BuildDormant(const std::function<GameObject*()>& build);
  // What Instantiate of the same build would do now, with the memory already there: the ids are
  // taken, the objects join their scene and parents, and the hooks run when this returns.
  // Returns the root (null for a null record).
  GameObject* Wake(std::unique_ptr<DormantObject> dormant);
  template <typename T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;
  template <typename T>
  T* FindObjectOfType(bool includeInactive = false) const;

  // Application notifications, to every enabled component of active objects.
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  void SendApplicationQuit();
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // While a build scope is open, new objects wait with their hooks until it closes.
  class BuildScope {
   public:
    BuildScope();
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
  };

  size_t objectCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class DormantObject;
  int NextInstanceId() { return ++lastInstanceId_; }  // objects and components share the count
  // The one way into a component's life: wakes it if it never woke, then runs its enabled hook
  // if it is switched on and not enabled yet (and queues its Start). False when the object left
  // the active hierarchy during Awake, so a walk over the object stops there.
  bool WakeAndEnable(Component* c);
  // WakeAndEnable on each of the object's own components in order; false as above.
  bool WakeAndEnableAll(GameObject* obj);
  // The disabled hook, if the enabled one ran; routines are the caller's business.
  void Disable(Component* c);
  void UnregisterComponent(Component* c);
  void QueueStart(Component* c);
  void RunStarts();
  void RunHook(std::vector<Component*>& list, void (Component::*hook)());
  void SyncHooks(Component* c);  // after a change of enabled / started / destroyed
  void QueueDestroy(GameObject* obj);
  void ProcessDestroys();
  void DestroyNow(GameObject* obj);
  void ProcessSceneLoad();
  void OpenBuild() { ++buildDepth_; }
  void CloseBuild();
  void QueueAwaken(GameObject* obj) { awakenQueue_.push_back(obj); }
  void ForEachLiveComponent(const std::function<void(Component*)>& fn);
  // Calls visit(T*) for each component of type T in the scenes, in scene order, until it says
  // false.
  template <typename T, typename F>
  void VisitObjectsOfType(bool includeInactive, F&& visit) const;

  static Engine* current_;
  TimeState time_;
  ScreenState screen_;
  std::unique_ptr<PhysicsWorld> physics_;
  RoutineScheduler routines_;
  std::unique_ptr<Clock> clock_;
  FrameBackend* backend_ = nullptr;

  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::map<std::string, SceneBuilder> builders_;
  std::string pendingScene_;
  int pendingSceneDelay_ = -1;
  Event<Scene*> sceneLoaded_;

  // Started, enabled components with each per-frame hook, in creation (instance id) order.
  std::vector<Component*> updaters_, lateUpdaters_, fixedUpdaters_;
  uint32_t hookListsVersion_ = 0;  // bumped on every change to the three lists
  std::vector<Component*> starts_, startsRunning_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<GameObject*> awakenQueue_;
  std::vector<GameObject*> awakening_;  // the spare list CloseBuild swaps in
  int buildDepth_ = 0;
  DormantObject* dormantBuild_ = nullptr;  // the dormant build running, if any
  int hookDepth_ = 0;
  bool quitRequested_ = false;
  int lastInstanceId_ = 0;
};

template <typename T>
void Engine::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
  // Room for one per object, dormant ones included: a list kept from call to call (the draw's)
  // then stops growing once made, however many of them play wakes.
  size_t room = out.size();
  for (const Scene* s : {active_.get(), persistent_.get()})
    if (s) room += s->objects().size() + s->dormantObjects();
  if (out.capacity() < room) out.reserve(room);
  VisitObjectsOfType<T>(includeInactive, [&out](T* t) {
    out.push_back(t);
    return true;
  });
}

template <typename T>
T* Engine::FindObjectOfType(bool includeInactive) const {
  T* found = nullptr;
  VisitObjectsOfType<T>(includeInactive, [&found](T* t) {
    found = t;
    return false;
  });
  return found;
}

template <typename T, typename F>
void Engine::VisitObjectsOfType(bool includeInactive, F&& visit) const {
  for (const Scene* s : {active_.get(), persistent_.get()}) {
    if (!s) continue;
    for (const auto& obj : s->objects()) {
      if (obj->destroyed()) continue;
      if (!includeInactive && !obj->activeInHierarchy()) continue;
      for (const auto& c : obj->components())
        if (auto* t = dynamic_cast<T*>(c.get()))
          if (!visit(t)) return;
    }
  }
}

}  // namespace engine
