// One pool per board scene for every short-lived object: pieces, merge effects, coins.
// Per kind a first-in first-out list of inactive instances; a dry list grows by one; nothing is
// ever destroyed, so a kind's instance count is the high-water mark of its simultaneous use.
//
// Growing by one during play would mean building an instance then (its objects, components and
// lists), so each kind also keeps dormant instances, built when the pool wakes: a dry list wakes
// one of those, which takes its ids and runs its hooks just as a fresh instance would at that
// moment, so play (the order of updates, the random draws) is the same either way. Only when
// they are used up does a dry list build a fresh one.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace zumbly {

enum class ObjectPoolKind : int32_t {
  Fruit1 = 0, Fruit2, Fruit3, Fruit4, Fruit5, Fruit6, Fruit7, Fruit8, Fruit9, Fruit10, Fruit11,
  CloudEffect, Particle, Particle2, Coin, CoinText,
  End
};

std::string_view ObjectPoolKindName(ObjectPoolKind k);

struct ObjectPoolElement {
  engine::Template GameObject;
  engine::GameObject* Parent = nullptr;  // nullptr: the scene root
  int Dormant = 0;                       // instances built ahead (see above)
};

class ObjectPool;

// Carried by every pooled instance: the list it goes back to, the pool that made it, and
// whether it is waiting in that list now.
class PoolObject : public engine::Component {
 public:
  ObjectPoolKind Kind() const { return kind_; }
  void SetKind(ObjectPoolKind k) { kind_ = k; }
  const ObjectPool* Owner() const { return owner_; }
  bool InPool() const { return inPool_; }

 private:
  friend class ObjectPool;
  ObjectPoolKind kind_ = ObjectPoolKind::End;
  ObjectPool* owner_ = nullptr;  // none: put on by hand; the first pool it is freed to adopts it
  bool inPool_ = false;
};

class ObjectPool : public engine::Component {
 public:
  static ObjectPool* Instance() { return instance_; }

  // Content set-up, before the component wakes: one element per kind, in kind order.
  std::vector<ObjectPoolElement> objects;
  int initialCount = 1;
  engine::GameObject* parent = nullptr;  // held for the content; the pool does not use it

  void Awake() override;
  void OnDestroy() override;

  // Hands out an active instance, or nullptr (with an error line) for a kind without a template.
  // The instance stays owned by its scene; the pool keeps no record of it until it comes back.
  engine::GameObject* Allocate(ObjectPoolKind kind);
  // Gives an instance back; it is deactivated and the next Allocate of its kind may hand the
  // very same object (and instance id) to someone else, so drop every pointer to it. Freeing
  // it twice, or freeing another pool's instance, is a programmer error (asserted). An object
  // without a PoolObject, or of a kind this pool has no list for, is ignored.
  void Free(engine::GameObject* obj);
  // Frees every active instance this pool made.
  void FreeAll();

  // For tests and the HUD of the debug tools: free instances waiting in a kind's list.
  const std::vector<engine::GameObject*>* FreeList(ObjectPoolKind kind) const;
  int createdCount() const { return created_; }
  int dormantCount(ObjectPoolKind kind) const;

 private:
  struct List {
    std::vector<engine::GameObject*> free;
    std::vector<std::unique_ptr<engine::DormantObject>> dormant;
    int made = 0;  // instances handed to the game's use so far (woken or built)
  };
  List& BuildList(int kind);
  engine::GameObject* Build(int kind);  // the template and the pool's tag, in one build scope
  engine::GameObject* MakeInstance(int kind, List& list);

  static ObjectPool* instance_;
  std::map<int, List> pool_;
  std::vector<PoolObject*> freeing_;  // FreeAll's list, kept for the next call
  int created_ = 0;
};

}  // namespace zumbly
