// Callbacks that know who they call: a (target, method) pair compares equal to another made
// separately from the same pair, so a subscriber can remove itself with a fresh callback.
// Lambdas are allowed where nobody removes them; each lambda callback equals only its copies.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/subscription.h"

namespace engine {

template <typename... Args>
class Callback {
 public:
  Callback() = default;

  // Callback<int>::Of<&Hud::OnScoreChanged>(this). `target` is borrowed: it must outlive the
  // callback's registration (keep the Subscription, or remove it before `target` goes).
  template <auto Method, typename T>
  static Callback Of(T* target) {
    Callback c;
    c.target_ = const_cast<void*>(static_cast<const void*>(target));
    c.thunk_ = &MethodThunk<Method, T>;
    return c;
  }

  template <typename F>
  static Callback Lambda(F&& f) {
    Callback c;
    c.fn_ = std::make_shared<std::function<void(Args...)>>(std::forward<F>(f));
    c.target_ = c.fn_.get();
    c.thunk_ = &LambdaThunk;
    return c;
  }

  explicit operator bool() const { return thunk_ != nullptr; }
  void operator()(Args... args) const {
    if (thunk_) thunk_(target_, args...);
  }
  bool operator==(const Callback& o) const { return target_ == o.target_ && thunk_ == o.thunk_; }
  const void* Target() const { return target_; }

 private:
  template <auto Method, typename T>
  static void MethodThunk(void* target, Args... args) {
    T* self = static_cast<T*>(target);
    if constexpr (std::is_invocable_v<decltype(Method), T*, Args...>) {
      (self->*Method)(args...);
    } else {
      (self->*Method)();  // a parameterless handler subscribed to an event with a payload
    }
  }
  static void LambdaThunk(void* target, Args... args) {
    (*static_cast<std::function<void(Args...)>*>(target))(args...);
  }

  void* target_ = nullptr;
  void (*thunk_)(void*, Args...) = nullptr;
  std::shared_ptr<std::function<void(Args...)>> fn_;
};

// A multicast event that calls its listeners in the order they were added. Listeners may add or
// remove listeners while it runs: removals take effect at once, additions from the next call.
//
// Two ways in. `Subscribe` returns a handle that removes its own entry when destroyed; that is
// how components listen. `AddListener` / `RemoveListener` pair by (target, method) and suit
// owners that outlive the event or remove by hand. A handle may outlive its event: it expires
// harmlessly. Movable (handles follow), not copyable.
template <typename... Args>
class Event {
 public:
  using CallbackType = Callback<Args...>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  Event(Event&& o) noexcept
      : entries_(std::move(o.entries_)), invoking_(o.invoking_), dirty_(o.dirty_), link_(std::move(o.link_)) {
    link_.Repoint(this);
  }
  Event& operator=(Event&& o) noexcept {
    entries_ = std::move(o.entries_);
    invoking_ = o.invoking_;
    dirty_ = o.dirty_;
    link_ = std::move(o.link_);
    link_.Repoint(this);
    return *this;
  }

  void AddListener(CallbackType c) { entries_.push_back({std::move(c), 0}); }
  // Room for `n` listeners, so that up to that many join without the list growing.
  void Reserve(size_t n) { entries_.reserve(n); }

  template <typename F>
  void AddLambda(F&& f) { AddListener(CallbackType::Lambda(std::forward<F>(f))); }

  // The listener stays until the returned handle is destroyed or reset.
  Subscription Subscribe(CallbackType c) {
    const uint64_t id = link_.NextId();
    entries_.push_back({std::move(c), id});
    return link_.Handle(this, id);
  }
  // sub_ = event.Subscribe<&Hud::OnScoreChanged>(this);
  template <auto Method, typename T>
  Subscription Subscribe(T* target) { return Subscribe(CallbackType::template Of<Method>(target)); }
  template <typename F>
  Subscription SubscribeLambda(F&& f) { return Subscribe(CallbackType::Lambda(std::forward<F>(f))); }

  // Removes the first entry equal to `c`, whether it was added or subscribed.
  void RemoveListener(const CallbackType& c) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].call && entries_[i].call == c) {
        RemoveAt(i);
        return;
      }
    }
  }

  void RemoveAllListeners() {
    if (invoking_ > 0) {
      for (auto& e : entries_) e.call = CallbackType{};
      dirty_ = true;
    } else {
      entries_.clear();
    }
  }

  void Invoke(Args... args) {
    ++invoking_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count && i < entries_.size(); ++i) {
      if (entries_[i].call) {
        CallbackType c = entries_[i].call;
        c(args...);
      }
    }
    if (--invoking_ == 0 && dirty_) {
      std::erase_if(entries_, [](const Entry& e) { return !e.call; });
      dirty_ = false;
    }
  }

  size_t ListenerCount() const {
    size_t n = 0;
    for (const auto& e : entries_) n += e.call ? 1 : 0;
    return n;
  }

 private:
  friend class detail::ListenerLinkOwner;
  struct Entry {
    CallbackType call;
    uint64_t id;  // 0 for entries added without a handle
  };

  void RemoveAt(size_t i) {
    if (invoking_ > 0) {
      entries_[i].call = CallbackType{};  // tombstone; compacted when the outermost call ends
      dirty_ = true;
    } else {
      entries_.erase(entries_.begin() + static_cast<long>(i));
    }
  }
  void RemoveById(uint64_t id) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].id == id && entries_[i].call) return RemoveAt(i);
  }
  bool ContainsId(uint64_t id) const {
    for (const auto& e : entries_)
      if (e.id == id && e.call) return true;
    return false;
  }

  std::vector<Entry> entries_;
  int invoking_ = 0;
  bool dirty_ = false;
  detail::ListenerLinkOwner link_;
};

}  // namespace engine
