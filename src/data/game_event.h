// Event assets: notifications with zero to four arguments and no stored value. Listeners run
// from the last added to the first; a listener may remove itself (or one already called) while
// the event runs without disturbing the rest, and one added meanwhile waits for the next call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/callback.h"
#include "engine/math.h"

namespace zumbly {

// Subscribers keep the handle `Subscribe` returns (it removes its own entry when destroyed), or
// pair `AddListener` / `RemoveListener` by (target, method). Handles may outlive the event.
template <typename... Args>
class GameEventOf {
 public:
  using CallbackType = engine::Callback<Args...>;

  GameEventOf() = default;
  GameEventOf(const GameEventOf&) = delete;
  GameEventOf& operator=(const GameEventOf&) = delete;
  GameEventOf(GameEventOf&& o) noexcept : listeners_(std::move(o.listeners_)), link_(std::move(o.link_)) {
    link_.Repoint(this);
  }
  GameEventOf& operator=(GameEventOf&& o) noexcept {
    listeners_ = std::move(o.listeners_);
    link_ = std::move(o.link_);
    link_.Repoint(this);
    return *this;
  }

  void AddListener(CallbackType call) { listeners_.push_back({std::move(call), 0}); }
  // Room for `n` listeners, so that up to that many join without the list growing.
  void Reserve(size_t n) { listeners_.reserve(n); }
  engine::Subscription Subscribe(CallbackType call) {
    const uint64_t id = link_.NextId();
    listeners_.push_back({std::move(call), id});
    return link_.Handle(this, id);
  }
  template <auto Method, typename T>
  engine::Subscription Subscribe(T* target) { return Subscribe(CallbackType::template Of<Method>(target)); }
  template <typename F>
  engine::Subscription SubscribeLambda(F&& f) { return Subscribe(CallbackType::Lambda(std::forward<F>(f))); }

  void RemoveListener(const CallbackType& call) {
    for (size_t i = 0; i < listeners_.size(); ++i) {
      if (listeners_[i].call == call) {
        listeners_.erase(listeners_.begin() + static_cast<long>(i));
        return;
      }
    }
  }
  void Invoke(Args... args) {
    const size_t count = listeners_.size();
    for (size_t i = count; i-- > 0;) {
      if (i >= listeners_.size()) continue;
      CallbackType call = listeners_[i].call;  // fetched afresh by index before each call
      call(args...);
    }
  }
  size_t ListenerCount() const { return listeners_.size(); }

 private:
  friend class engine::detail::ListenerLinkOwner;
  struct Entry {
    CallbackType call;
    uint64_t id;  // 0 for entries added without a handle
  };
  void RemoveById(uint64_t id) {
    for (size_t i = 0; i < listeners_.size(); ++i) {
      if (listeners_[i].id == id) {
        listeners_.erase(listeners_.begin() + static_cast<long>(i));
        return;
      }
    }
  }
  bool ContainsId(uint64_t id) const {
    for (const auto& e : listeners_)
      if (e.id == id) return true;
    return false;
  }

  std::vector<Entry> listeners_;
  engine::detail::ListenerLinkOwner link_;
};

// The parameterless family keeps its own list; typed events keep theirs beside it.
class GameEventBase : public GameEventOf<> {};

template <typename... Args>
class GameEvent : public GameEventBase {
 public:
  using CallbackType = engine::Callback<Args...>;
  void AddListener(CallbackType call) { typed_.AddListener(std::move(call)); }
  void Reserve(size_t n) { typed_.Reserve(n); }
  engine::Subscription Subscribe(CallbackType call) { return typed_.Subscribe(std::move(call)); }
  template <auto Method, typename T>
  engine::Subscription Subscribe(T* target) { return typed_.template Subscribe<Method>(target); }
  template <typename F>
  engine::Subscription SubscribeLambda(F&& f) { return typed_.SubscribeLambda(std::forward<F>(f)); }
  void RemoveListener(const CallbackType& call) { typed_.RemoveListener(call); }
  void Invoke(Args... args) { typed_.Invoke(args...); }
  size_t ListenerCount() const { return typed_.ListenerCount(); }
  GameEventBase& Base() { return *this; }

 private:
  GameEventOf<Args...> typed_;
};

template <>
class GameEvent<> : public GameEventBase {};

using GameEventVoid = GameEventBase;
using GameEventByte = GameEvent<uint8_t>;
using GameEventChar = GameEvent<char16_t>;
using GameEventShort = GameEvent<int16_t>;
using GameEventInt = GameEvent<int32_t>;
using GameEventLong = GameEvent<int64_t>;
using GameEventFloat = GameEvent<float>;
using GameEventDouble = GameEvent<double>;
using GameEventString = GameEvent<std::string>;
using GameEventObject = GameEvent<const void*>;
using GameEventVector2 = GameEvent<engine::Vector2>;
using GameEventVector3 = GameEvent<engine::Vector3>;
using GameEventVector4 = GameEvent<engine::Vector4>;

}  // namespace zumbly
