/*
 * Recycles game objects by kind. Awake fills a list per kind through BuildList; Allocate takes
 * from the front of a list and Free puts back at its end, while MakeInstance supplies a new
 * instance, dormant ones first, when the list is dry. The PoolObject tag on an instance carries
 * its kind, owner and waiting flag, so Free needs nothing but the object. Lists live in a
 * std::map, whose references stay valid while other kinds are added.
 */
#include "game/object_pool.h"

#include <algorithm>
#include <array>

#include "engine/assert.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace zumbly {

ObjectPool* ObjectPool::instance_ = nullptr;

namespace {
// Indexed by the enum's value, so the names must stay in the order of ObjectPoolKind.
constexpr std::array<std::string_view, static_cast<size_t>(ObjectPoolKind::End) + 1> kNames = {
    "Fruit1", "Fruit2", "Fruit3", "Fruit4", "Fruit5", "Fruit6", "Fruit7", "Fruit8", "Fruit9",
    "Fruit10", "Fruit11", "CloudEffect", "Particle", "Particle2", "Coin", "CoinText", "End"};
}

std::string_view ObjectPoolKindName(ObjectPoolKind k) {
  auto i = static_cast<size_t>(k);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

void ObjectPool::Awake() {
  instance_ = this;
  // A negative count is set to 0, since BuildList casts it to size_t for a reserve and would ask
  // for a huge block.
  if (!ENGINE_ASSERT(initialCount >= 0, "pool: initialCount {} is negative", initialCount)) initialCount = 0;
  for (int k = 0; k < static_cast<int>(objects.size()); ++k) BuildList(k);
}

void ObjectPool::OnDestroy() {
  // Another pool may have woken and taken the slot already; its registration must survive this
  // one's end.
  if (instance_ == this) instance_ = nullptr;
}

engine::GameObject* ObjectPool::Build(int kind) {
  const ObjectPoolElement& e = objects[static_cast<size_t>(kind)];
  if (!e.GameObject) return nullptr;
  engine::Engine::BuildScope scope;  // the tag is on before any hook of the instance runs
  engine::GameObject* obj = e.GameObject(e.Parent ? e.Parent->transform() : nullptr);
  if (!obj) return nullptr;
  obj->SetName(std::string(ObjectPoolKindName(static_cast<ObjectPoolKind>(kind))));
  auto* po = obj->GetComponent<PoolObject>();
  if (!po) po = obj->AddComponent<PoolObject>();
  po->SetKind(static_cast<ObjectPoolKind>(kind));
  po->owner_ = this;
  po->inPool_ = true;
  return obj;
}

engine::GameObject* ObjectPool::MakeInstance(int kind, List& list) {
  if (kind < 0 || kind >= static_cast<int>(objects.size())) return nullptr;
  engine::GameObject* obj = nullptr;
  if (!list.dormant.empty()) {
    // Taken off the list before it wakes, so a hook that allocates the same kind cannot meet the
    // emptied pointer.
    std::unique_ptr<engine::DormantObject> d = std::move(list.dormant.back());
    list.dormant.pop_back();
    obj = engine::Engine::Current()->Wake(std::move(d));
  } else {
    obj = Build(kind);
  }
  if (!obj) return nullptr;
  obj->SetActive(false);
  ++created_;
  // Room for every instance of the kind to wait in the list at once.
  const size_t made = static_cast<size_t>(++list.made);
  // Capacity at least doubles, so repeated growth by one seldom reallocates, and Free can push an
  // instance made here without allocating.
  if (list.free.capacity() < made) list.free.reserve(std::max(list.free.capacity() * 2, made));
  return obj;
}

ObjectPool::List& ObjectPool::BuildList(int kind) {
  // Creates the entry even for a kind without an element, so the next Allocate finds a list and
  // does not come back here.
  List& list = pool_[kind];
  if (kind >= 0 && kind < static_cast<int>(objects.size())) {
    const int dormant = std::max(0, objects[static_cast<size_t>(kind)].Dormant);
    list.free.reserve(static_cast<size_t>(initialCount + dormant));
    list.dormant.reserve(static_cast<size_t>(dormant));
    for (int i = 0; i < dormant; ++i) {
      auto d = engine::Engine::Current()->BuildDormant([this, kind] { return Build(kind); });
      if (!d) break;
      list.dormant.push_back(std::move(d));
    }
  }
  // MakeInstance draws on the dormant ones just built: with initialCount 1 and Dormant 2, one is
  // woken at once, leaving one free and one dormant.
  for (int i = 0; i < initialCount; ++i) {
    if (engine::GameObject* obj = MakeInstance(kind, list)) list.free.push_back(obj);
    else engine::Log::Warning("pool: could not make an instance of {}", ObjectPoolKindName(static_cast<ObjectPoolKind>(kind)));
  }
  return list;
}

engine::GameObject* ObjectPool::Allocate(ObjectPoolKind kind) {
  int k = static_cast<int>(kind);
  auto it = pool_.find(k);
  List& pooled = it == pool_.end() ? BuildList(k) : it->second;
  std::vector<engine::GameObject*>& list = pooled.free;
  if (list.empty()) {
    engine::GameObject* obj = MakeInstance(k, pooled);
    if (!obj) {
      engine::Log::Error("pool: kind {} has no template", static_cast<int>(kind));
      return nullptr;
    }
    list.push_back(obj);
  }
  engine::GameObject* obj = list.front();
  list.erase(list.begin());
  // Cleared before activation, so an enabled handler may free the object again without tripping
  // the double-free assertion.
  if (auto* po = obj->GetComponent<PoolObject>()) po->inPool_ = false;
  obj->SetActive(true);  // the object's enabled handlers reset it
  return obj;
}

void ObjectPool::Free(engine::GameObject* obj) {
  if (!obj) return;
  auto* po = obj->GetComponent<PoolObject>();
  if (!po) return;
  // A second free would hand the same object to two users at the next two allocations.
  if (!ENGINE_ASSERT(!po->inPool_, "pool: {} '{}' freed twice", ObjectPoolKindName(po->Kind()), obj->name())) return;
  if (!ENGINE_ASSERT(!po->owner_ || po->owner_ == this, "pool: '{}' was made by another pool", obj->name())) return;
  auto it = pool_.find(static_cast<int>(po->Kind()));
  if (it == pool_.end()) return;
  // Adopts an instance that had no owner; from here on another pool's Free refuses it.
  po->owner_ = this;
  // Marked as waiting before it is deactivated, so a second Free from a disable hook is caught.
  po->inPool_ = true;
  it->second.free.push_back(obj);
  obj->SetActive(false);
}

void ObjectPool::FreeAll() {
  // The list is lent out for the call, so a hook that frees everything again gets its own.
  std::vector<PoolObject*> live;
  live.swap(freeing_);
  engine::Engine::Current()->FindObjectsOfType<PoolObject>(live);
  // Activity is tested as each turn comes, so an object already freed by an earlier one's hook is
  // skipped. Instances without an owner are freed too, and so adopted.
  for (PoolObject* po : live)
    if ((!po->owner_ || po->owner_ == this) && po->isActiveAndEnabled() && po->gameObject()->activeSelf()) Free(po->gameObject());
  live.clear();
  freeing_.swap(live);
}

const std::vector<engine::GameObject*>* ObjectPool::FreeList(ObjectPoolKind kind) const {
  auto it = pool_.find(static_cast<int>(kind));
  return it == pool_.end() ? nullptr : &it->second.free;
}

int ObjectPool::dormantCount(ObjectPoolKind kind) const {
  auto it = pool_.find(static_cast<int>(kind));
  return it == pool_.end() ? 0 : static_cast<int>(it->second.dormant.size());
}

}  // namespace zumbly
