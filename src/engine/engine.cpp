/*
 * Runs the game frame by frame and owns the lifecycle of its objects. Frame moves the clock, then
 * drives input, starts, fixed steps, updates, routines and late updates, and leaves queued
 * destruction and scene changes to the end. SyncHooks keeps the per-frame lists sorted by instance
 * id, and RunHook depends on that order when a hook changes a list under it. Build scopes hold
 * back Awake and OnEnable until the outermost one closes, while Start waits for RunStarts. Dormant
 * builds are made ahead and join the scene through the same queue when woken.
 */
#include "engine/engine.h"

#include <algorithm>
#include <unordered_set>

#include "engine/assert.h"
#include "engine/log.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace engine {

// Set by the constructor and again by Frame, FixedStep and the destructor, so it names the engine
// last at work. Destroying an engine leaves it null.
Engine* Engine::current_ = nullptr;

Engine::Engine() {
  current_ = this;
  Input::Reset();
  EventSystem::Reset();
  physics_ = std::make_unique<PhysicsWorld>();
  clock_ = std::make_unique<SystemClock>();
  active_ = std::make_unique<Scene>("Untitled");
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
  // Room for a full board and its effects, so that play never grows these lists.
  updaters_.reserve(1024);
  lateUpdaters_.reserve(1024);
  fixedUpdaters_.reserve(1024);
  starts_.reserve(1024);
  startsRunning_.reserve(1024);
  awakenQueue_.reserve(256);
  awakening_.reserve(256);
}

Engine::~Engine() {
  current_ = this;
  // Objects go first (their hooks still see a whole engine), then routines, then physics.
  for (Scene* s : {active_.get(), persistent_.get()}) {
    // The roots are copied first because DestroyNow erases from the object list being walked.
    std::vector<GameObject*> roots;
    for (const auto& o : s->objects())
      if (!o->transform()->parent()) roots.push_back(o.get());
    for (GameObject* r : roots) DestroyNow(r);
  }
  routines_.StopEverything();
  active_.reset();
  persistent_.reset();
  physics_.reset();
  current_ = nullptr;
}

// ------------------------------------------------------------------ frame

void Engine::Frame(float unscaledDelta, bool render) {
  current_ = this;
  TimeState& t = time_;
  // A long stall counts as at most maximumDelta, which also limits how many fixed steps must catch
  // up. A negative delta counts as zero.
  float dt = std::clamp(unscaledDelta, 0.0f, t.maximumDelta);
  ++t.frameCount;
  t.unscaledDelta = dt;
  t.delta = dt * t.timeScale;
  t.unscaledTime += dt;
  t.realtime += dt;
  t.time += t.delta;

  if (backend_) backend_->PollInput();
  Input::Update();
  EventSystem::Process();
  RunStarts();

  t.fixedAccumulator += t.delta;
  // With a fixedDelta of 0.02, a delta of 0.05 on an empty accumulator runs two steps and carries
  // 0.01 over. The tolerance lets a step run when rounding leaves the sum a hair short.
  while (t.fixedDelta > 0 && t.fixedAccumulator + 1e-7 >= t.fixedDelta) {
    t.fixedAccumulator -= t.fixedDelta;
    FixedStep();
  }
  // A step taken on the tolerance can leave a tiny negative remainder, which is dropped here.
  if (t.fixedAccumulator < 0) t.fixedAccumulator = 0;

  RunHook(updaters_, &Component::Update);
  routines_.RunFrameWaits();
  RunHook(lateUpdaters_, &Component::LateUpdate);

  // Objects queued for destruction stay allocated until the frame's hooks and routines are done,
  // so pointers used by those hooks remain valid. The scene change comes after them because it
  // destroys the whole active scene.
  ProcessDestroys();
  ProcessSceneLoad();
  if (backend_ && render) backend_->Render();
}

void Engine::FixedStep() {
  current_ = this;
  TimeState& t = time_;
  t.inFixed = true;
  RunHook(fixedUpdaters_, &Component::FixedUpdate);
  physics_->PushPoses();
  physics_->Step(t.fixedDelta);
  physics_->PullPoses();
  physics_->DeliverContacts();
  routines_.RunFixedWaits();
  t.inFixed = false;
  // Components enabled during this step get their Start before the next fixed step or Update.
  RunStarts();
}

void Engine::Advance(float seconds, float dt) {
  // The margin keeps rounding in the summed time from adding a frame: one second at 0.25 runs four
  // frames. `dt` must be positive, since only frames move the time.
  double end = time_.unscaledTime + seconds - 1e-9;
  while (time_.unscaledTime < end) Frame(dt);
}

void Engine::FixedSteps(int n) {
  for (int i = 0; i < n; ++i) {
    float scale = time_.timeScale > 0 ? time_.timeScale : 1.0f;
    // Dividing by the time scale makes the scaled delta one fixed step: 0.02 at scale 0.5 asks for
    // a frame of 0.04. This holds while the quotient is within maximumDelta. At scale zero the
    // frames run but no scaled time passes.
    Frame(time_.fixedDelta / scale);
  }
}

// The lists hold only live components, so a board full of pooled, inactive pieces costs nothing
// here. A pass calls, in creation order, every component made before it began that is live when
// its turn comes: a hook that enables or disables others changes the list under the pass, which
// then finds its place again by the id of the component it just called.
void Engine::RunHook(std::vector<Component*>& list, void (Component::*hook)()) {
  ++hookDepth_;
  const int bound = lastInstanceId_;
  uint32_t version = hookListsVersion_;
  size_t i = 0;
  while (i < list.size()) {
    Component* c = list[i];
    const int id = c->instanceId_;
    if (id > bound) break;
    (c->*hook)();
    if (version == hookListsVersion_) {
      ++i;
      continue;
    }
    version = hookListsVersion_;
    // If 7 disables itself in the list 3, 7, 9, the search for 7 lands on 9. If it enables 5
    // instead, 5 is passed over until the next pass, and 7 is not called twice.
    i = static_cast<size_t>(std::upper_bound(list.begin(), list.end(), id,
                                             [](int v, const Component* e) { return v < e->instanceId_; }) -
                            list.begin());
  }
  --hookDepth_;
}

void Engine::SyncHooks(Component* c) {
  // Call this after each change to the stage or to `started_`. A repeated call with the same
  // outcome returns early, so a component is never inserted twice.
  const bool live = c->hooks_ != 0 && c->stage_ == Component::Stage::Enabled && c->started_;
  if (live == c->inHookLists_) return;
  c->inHookLists_ = live;
  // Tells a running RunHook pass that its index may no longer be right.
  ++hookListsVersion_;
  auto update = [c, live](std::vector<Component*>& v) {
    auto it = std::lower_bound(v.begin(), v.end(), c->instanceId_,
                               [](const Component* e, int id) { return e->instanceId_ < id; });
    if (live) v.insert(it, c);
    else if (it != v.end() && *it == c) v.erase(it);
  };
  if (c->hooks_ & kHookUpdate) update(updaters_);
  if (c->hooks_ & kHookLateUpdate) update(lateUpdaters_);
  if (c->hooks_ & kHookFixedUpdate) update(fixedUpdaters_);
}

void Engine::QueueStart(Component* c) {
  // A component disabled and enabled again before its Start keeps its one queue entry, so Start
  // runs once.
  if (c->started_ || c->startQueued_) return;
  c->startQueued_ = true;
  starts_.push_back(c);
}

void Engine::RunStarts() {
  while (!starts_.empty()) {
    startsRunning_.clear();
    // A Start may enable other components. They land in the emptied `starts_` and are handled by
    // the next round of the outer loop.
    std::swap(starts_, startsRunning_);
    for (size_t i = 0; i < startsRunning_.size(); ++i) {
      Component* c = startsRunning_[i];
      if (!c) continue;
      c->startQueued_ = false;
      // A component disabled while it waited is dropped unstarted. Its queued flag is already
      // clear, so enabling it later queues it again.
      if (c->stage_ == Component::Stage::Enabled && !c->started_) {
        // SyncHooks admits only started components, so the flag must be set before it is called.
        c->started_ = true;
        SyncHooks(c);
        c->Start();
      }
    }
    startsRunning_.clear();
  }
}

// A component joins the per-frame lists when it is started and enabled (SyncHooks).

bool Engine::WakeAndEnable(Component* c) {
  GameObject* obj = c->gameObject_;
  if (c->stage_ == Component::Stage::Created) {
    // The stage moves on before the hook runs, so a nested call does not run Awake twice.
    c->stage_ = Component::Stage::Awake;
    c->Awake();
    // Awake may have deactivated its own object; false tells the caller to leave the remaining
    // components alone.
    if (!obj->activeInHierarchy()) return false;
  }
  if (c->enabled_ && c->stage_ == Component::Stage::Awake) {
    c->stage_ = Component::Stage::Enabled;
    SyncHooks(c);
    c->OnEnable();
    QueueStart(c);
  }
  return true;
}

bool Engine::WakeAndEnableAll(GameObject* obj) {
  for (size_t i = 0; i < obj->components_.size(); ++i) {
    if (!obj->activeInHierarchy()) return false;
    if (!WakeAndEnable(obj->components_[i].get())) return false;
  }
  return true;
}

void Engine::Disable(Component* c) {
  if (c->stage_ != Component::Stage::Enabled) return;
  // Going back to Awake rather than Created means that enabling again runs OnEnable but not Awake.
  c->stage_ = Component::Stage::Awake;
  SyncHooks(c);
  c->OnDisable();
}

void Engine::UnregisterComponent(Component* c) {
  // Relies on the caller having set the stage to Destroyed; otherwise a live component would stay
  // listed.
  SyncHooks(c);  // destroyed: leaves the per-frame lists
  auto clear = [c](std::vector<Component*>& v) {
    // Entries are nulled, not erased, because RunStarts may be walking the list by index.
    for (auto& p : v)
      if (p == c) p = nullptr;
  };
  if (c->startQueued_) {
    clear(starts_);
    clear(startsRunning_);
  }
}

// ------------------------------------------------------------------ build scopes

Engine::BuildScope::BuildScope() { Engine::Current()->OpenBuild(); }
Engine::BuildScope::~BuildScope() { Engine::Current()->CloseBuild(); }

void Engine::CloseBuild() {
  // Only the outermost scope runs the hooks, so they see the complete build.
  if (--buildDepth_ > 0) return;
  // The hooks may build again: a nested close takes the queue it finds then. The spare list
  // goes back when it is idle, so that every build does not make a fresh one.
  std::vector<GameObject*> queue;
  // The first swap takes the spare's storage and the second trades it for the waiting objects,
  // leaving `awakenQueue_` empty but with room.
  queue.swap(awakening_);
  queue.swap(awakenQueue_);
  // Every flag is cleared before the first hook runs, so a hook that reaches a later object of
  // this build finds it no longer building.
  for (GameObject* obj : queue) obj->building_ = false;
  for (GameObject* obj : queue) {
    if (obj->destroyed_ || !obj->activeInHierarchy()) continue;
    // Children are in the queue themselves: wake only this object's components.
    WakeAndEnableAll(obj);
  }
  queue.clear();
  if (queue.capacity() > awakening_.capacity()) awakening_.swap(queue);
}

GameObject* Engine::Instantiate(const Template& t, Transform* parent) {
  if (!t) return nullptr;
  // The scope closes after the template returns, so the caller receives an object already awake,
  // unless an outer scope is still open or the object is inactive.
  BuildScope scope;
  return t(parent);
}

// ------------------------------------------------------------------ dormant builds

namespace {
// Room for `extra` more without growing when they come (doubling while it is made ahead).
template <typename V>
void KeepRoom(V& v, size_t extra) {
  const size_t need = v.size() + extra;
  // With size and capacity both 10 and one extra, this reserves 20, not 11.
  if (v.capacity() < need) v.reserve(std::max(need, v.capacity() * 2));
}
}  // namespace

DormantObject::~DormantObject() {
  while (!objects_.empty()) objects_.pop_back();  // children (made later) before their parents
}

void DormantObject::Add(std::unique_ptr<GameObject> obj, Transform* parent) {
  GameObject* raw = obj.get();
  raw->dormant_ = this;
  raw->building_ = true;  // no hook runs before the wake
  Transform* outside = nullptr;
  // A parent from the same build is linked at once. A live outside parent only gets room reserved
  // and is noted in the step, so it does not list the child before Wake.
  if (parent && parent->gameObject()->dormant_ == this) {
    raw->transform_.SetParent(parent);
  } else if (parent) {
    outside = parent;
    KeepRoom(parent->children_, static_cast<size_t>(++parent->dormantChildren_));
  }
  KeepRoom(raw->scene_->objects_, ++raw->scene_->dormantObjects_);
  steps_.push_back({raw, nullptr, outside});
  objects_.push_back(std::move(obj));
}

std::unique_ptr<DormantObject> Engine::BuildDormant(const std::function<GameObject*()>& build) {
  if (!build) return nullptr;
  if (!ENGINE_ASSERT(!dormantBuild_, "dormant builds do not nest")) return nullptr;
  auto d = std::make_unique<DormantObject>();
  dormantBuild_ = d.get();
  GameObject* root = build();
  dormantBuild_ = nullptr;
  // A root that does not belong to this build is refused, and the objects made so far are freed
  // with `d`.
  if (!root || root->dormant_ != d.get()) return nullptr;
  d->root_ = root;
  return d;
}

GameObject* Engine::Wake(std::unique_ptr<DormantObject> d) {
  if (!d) return nullptr;
  BuildScope scope;  // the hooks run as the scope of a fresh build closes
  size_t made = 0;
  for (const DormantObject::Step& s : d->steps_) {
    if (s.component) {
      // Ids are given afresh in build order, so woken components sort after existing ones and a
      // hook pass already under way does not call them.
      s.component->instanceId_ = NextInstanceId();
      continue;
    }
    GameObject* g = s.object;
    g->instanceId_ = NextInstanceId();
    g->dormant_ = nullptr;
    // It joins the scene it was built in (the scene or parent current then).
    if (g->scene_->dormantObjects_ > 0) --g->scene_->dormantObjects_;
    // Add pushes one object for each object step, so `made` counts in step with them.
    g->scene_->objects_.push_back(std::move(d->objects_[made++]));
    if (s.outsideParent) {
      --s.outsideParent->dormantChildren_;
      g->transform_.SetParent(s.outsideParent);
    }
    QueueAwaken(g);
  }
  return d->root_;
}

// ------------------------------------------------------------------ destruction

void Engine::QueueDestroy(GameObject* obj) {
  // The whole tree is marked at once, which makes CloseBuild skip it, while the memory stays until
  // DestroyNow.
  ForEachInTree(obj, [](GameObject* g) { g->destroyed_ = true; });
  destroyQueue_.push_back(obj);
}

void Engine::ProcessDestroys() {
  // OnDestroy hooks may queue more objects, so this repeats until nothing is left.
  while (!destroyQueue_.empty()) {
    std::vector<GameObject*> q;
    q.swap(destroyQueue_);
    for (GameObject* g : q) DestroyNow(g);
  }
}

void Engine::DestroyNow(GameObject* obj) {
  std::vector<GameObject*> tree;
  ForEachInTree(obj, [&](GameObject* g) { tree.push_back(g); });
  // Deactivation comes while the tree is still whole and before any OnDestroy. An object still
  // building is skipped because its hooks are waiting for the scope to close.
  if (obj->activeInHierarchy() && !obj->building_) obj->Deactivate();
  for (GameObject* g : tree) {
    g->destroyed_ = true;
    for (auto& c : g->components_) {
      if (c->stage_ == Component::Stage::Destroyed) continue;
      // A component that never had its Awake gets no OnDestroy either.
      const bool woke = c->stage_ != Component::Stage::Created;
      c->stage_ = Component::Stage::Destroyed;
      if (woke) c->OnDestroy();
      routines_.StopAll(c.get());
      UnregisterComponent(c.get());
    }
  }
  if (Transform* p = obj->transform()->parent()) std::erase(p->children_, obj->transform());
  std::unordered_set<GameObject*> doomed(tree.begin(), tree.end());
  for (GameObject* g : tree) {
    // Links are cut before anything is freed, as the scene may release a parent before its
    // children.
    g->transform_.parent_ = nullptr;
    g->transform_.children_.clear();
  }
  for (Scene* s : {active_.get(), persistent_.get()}) {
    if (!s) continue;
    std::erase_if(s->objects_, [&](const std::unique_ptr<GameObject>& p) { return doomed.count(p.get()) != 0; });
  }
  // Both queues hold plain pointers, so entries for the freed objects must go too.
  std::erase_if(destroyQueue_, [&](GameObject* g) { return doomed.count(g) != 0; });
  std::erase_if(awakenQueue_, [&](GameObject* g) { return doomed.count(g) != 0; });
}

size_t Engine::objectCount() const { return active_->objects().size() + persistent_->objects().size(); }

// ------------------------------------------------------------------ scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) { builders_[name] = std::move(builder); }

void Engine::LoadScene(const std::string& name) {
  pendingScene_ = name;
  pendingSceneDelay_ = 0;
}

void Engine::LoadSceneAsync(const std::string& name) {
  pendingScene_ = name;
  pendingSceneDelay_ = 1;
}

void Engine::ProcessSceneLoad() {
  // The delay is -1 for no request, 0 to load at the end of this frame and 1 for the next. An
  // async request made in frame 5 counts down at its end and loads at the end of frame 6.
  if (pendingSceneDelay_ < 0) return;
  if (pendingSceneDelay_ > 0) {
    --pendingSceneDelay_;
    return;
  }
  // Cleared before loading, so a scene builder may itself request another scene and that request
  // stands.
  pendingSceneDelay_ = -1;
  LoadSceneNow(pendingScene_);
}

void Engine::LoadSceneNow(const std::string& name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    Log::Error("scene '{}' is not registered; staying in '{}'", name, active_->name());
    return;
  }
  std::vector<GameObject*> roots;
  for (const auto& o : active_->objects())
    if (!o->transform()->parent()) roots.push_back(o.get());
  for (GameObject* r : roots) DestroyNow(r);
  // The new scene must be in place before the builder runs. Objects in the persistent scene are
  // untouched.
  active_ = std::make_unique<Scene>(name);
  {
    // The inner block closes the scope first, so listeners of sceneLoaded_ find the scene's active
    // objects already awake.
    BuildScope scope;
    it->second();
  }
  sceneLoaded_.Invoke(active_.get());
}

// ------------------------------------------------------------------ notifications

void Engine::ForEachLiveComponent(const std::function<void(Component*)>& fn) {
  // Handlers may create objects or disable each other, so the calls go over a copy and check each
  // component again just before its turn.
  std::vector<Component*> live;
  for (Scene* s : {active_.get(), persistent_.get()})
    for (const auto& o : s->objects())
      for (const auto& c : o->components())
        if (c->isActiveAndEnabled()) live.push_back(c.get());
  for (Component* c : live)
    if (c->isActiveAndEnabled()) fn(c);
}

void Engine::SendApplicationPause(bool paused) {
  ForEachLiveComponent([paused](Component* c) { c->OnApplicationPause(paused); });
}

void Engine::SendApplicationFocus(bool focused) {
  ForEachLiveComponent([focused](Component* c) { c->OnApplicationFocus(focused); });
}

void Engine::SendApplicationQuit() {
  ForEachLiveComponent([](Component* c) { c->OnApplicationQuit(); });
}

}  // namespace engine
