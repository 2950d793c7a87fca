// A subscription handle: what `Subscribe` on an event returns. Keep it as a member of the
// subscriber; when the handle is destroyed or reset its listener leaves the event, so a
// destroyed component can never be called back.
//
// Liveness works by a weak link: every event that has handed out a handle owns a small shared
// block naming it, and each handle holds a weak pointer to that block. An event that dies first
// takes its block with it, so a later reset finds the link expired and does nothing. An event
// that moves repoints its block, so handles follow it. Nothing here is thread-safe; events and
// their handles live on the game thread.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// Owned by the event (shared with no-one else); handles only watch it.
struct ListenerLink {
  void* list = nullptr;                       // the event; repointed when the event moves
  void (*remove)(void* list, uint64_t id) = nullptr;
  bool (*contains)(const void* list, uint64_t id) = nullptr;
};
class ListenerLinkOwner;
}  // namespace detail

class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& o) noexcept : link_(std::move(o.link_)), id_(std::exchange(o.id_, 0)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      link_ = std::move(o.link_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  ~Subscription() { Reset(); }

  // Removes this handle's own entry (not merely the first equal one), at once; safe during the
  // event's own invocation, after the entry was removed by hand, and after the event died.
  void Reset() {
    if (auto link = link_.lock()) link->remove(link->list, id_);
    link_.reset();
    id_ = 0;
  }

  // True while the event lives and still holds this handle's entry.
  bool IsSubscribed() const {
    auto link = link_.lock();
    return link && link->contains(link->list, id_);
  }

  // Forgets the entry without removing it: the listener stays for the event's lifetime. For
  // subscribers that outlive the event by construction; prefer keeping the handle.
  void Release() {
    link_.reset();
    id_ = 0;
  }

 private:
  friend class detail::ListenerLinkOwner;
  Subscription(std::weak_ptr<detail::ListenerLink> link, uint64_t id) : link_(std::move(link)), id_(id) {}

  std::weak_ptr<detail::ListenerLink> link_;
  uint64_t id_ = 0;
};

// Several handles that end together: a component subscribing to many events keeps one of these
// and clears it when disabled.
class Subscriptions {
 public:
  Subscriptions& operator+=(Subscription s) {
    items_.push_back(std::move(s));
    return *this;
  }
  void Clear() { items_.clear(); }
  size_t Size() const { return items_.size(); }

 private:
  std::vector<Subscription> items_;
};

namespace detail {
// The event side: holds the shared block and hands out ids. An event owns one of these as a
// member; it is movable (the block is repointed by the owner) and not copyable.
class ListenerLinkOwner {
 public:
  ListenerLinkOwner() = default;
  ListenerLinkOwner(const ListenerLinkOwner&) = delete;
  ListenerLinkOwner& operator=(const ListenerLinkOwner&) = delete;
  ListenerLinkOwner(ListenerLinkOwner&& o) noexcept : link_(std::move(o.link_)), nextId_(o.nextId_) {}
  ListenerLinkOwner& operator=(ListenerLinkOwner&& o) noexcept {
    link_ = std::move(o.link_);
    nextId_ = o.nextId_;
    return *this;
  }

  uint64_t NextId() { return nextId_++; }

  template <typename List>
  Subscription Handle(List* list, uint64_t id) {
    if (!link_) {
      link_ = std::make_shared<ListenerLink>();
      link_->remove = [](void* l, uint64_t i) { static_cast<List*>(l)->RemoveById(i); };
      link_->contains = [](const void* l, uint64_t i) { return static_cast<const List*>(l)->ContainsId(i); };
    }
    link_->list = list;
    return Subscription(link_, id);
  }

  // Called by the owning event after it moved.
  void Repoint(void* list) {
    if (link_) link_->list = list;
  }

 private:
  std::shared_ptr<ListenerLink> link_;
  uint64_t nextId_ = 1;  // 0 is "no entry"
};
}  // namespace detail

}  // namespace engine
