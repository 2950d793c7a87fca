// Observable variable assets: one value, an initial value from the content, and change events.
// Producers set them, screens listen to them, and neither knows the other.
#pragma once

#include <any>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/callback.h"
#include "engine/math.h"

namespace zumbly {

// Raised by a boxed set with an object of another type.
class InvalidCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VariableBase {
 public:
  virtual ~VariableBase() = default;
  virtual std::any BoxedValue() const = 0;
  virtual void SetBoxedValue(const std::any& value) = 0;
  // Text form of the value, as a label shows it.
  virtual std::string ToText() const = 0;
  virtual void OnBeforeSerialize() {}
  virtual void OnAfterDeserialize() {}
  // The asset is loaded (play starts): the runtime value returns to the initial one, silently.
  virtual void OnEnable() = 0;
  engine::Event<>& OnBoxedValueChanged() { return onBoxedValueChanged_; }

 protected:
  engine::Event<> onBoxedValueChanged_;
};

namespace detail {
template <typename T>
bool SameValue(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return a == b;  // 0 == -0
  } else if constexpr (std::is_pointer_v<T>) {
    if (!a || !b) return a == b;
    return *a == *b;
  } else {
    return a == b;
  }
}

template <typename T>
std::string ToText(const T& v) {
  if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
  else if constexpr (std::is_same_v<T, std::string>) return v;
  else if constexpr (std::is_same_v<T, char16_t>) {
    std::u16string s(1, v);
    std::string out;
    for (char16_t c : s) {  // Basic Multilingual Plane to UTF-8
      if (c < 0x80) out += static_cast<char>(c);
      else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 0x3F)); }
      else { out += static_cast<char>(0xE0 | (c >> 12)); out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)); out += static_cast<char>(0x80 | (c & 0x3F)); }
    }
    return out;
  } else if constexpr (std::is_enum_v<T>) return std::to_string(static_cast<int64_t>(v));
  else if constexpr (std::is_same_v<T, uint8_t>) return std::to_string(static_cast<unsigned>(v));
  else if constexpr (std::is_floating_point_v<T>) {
    std::string s = std::to_string(v);
    // Shortest honest form: trim trailing zeros of the fixed notation.
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
  } else if constexpr (std::is_arithmetic_v<T>) return std::to_string(v);
  else return {};
}
}  // namespace detail

template <typename T>
class Variable : public VariableBase {
 public:
  Variable() = default;
  explicit Variable(T initial) : initialValue_(initial), runtimeValue_(initial) {}

  const T& Value() const { return runtimeValue_; }
  void SetValue(const T& value) {
    T old = runtimeValue_;
    runtimeValue_ = value;
    if (detail::SameValue(old, runtimeValue_)) return;
    onValueChanged_.Invoke(runtimeValue_);
    onBoxedValueChanged_.Invoke();
  }

  std::any BoxedValue() const override { return runtimeValue_; }
  void SetBoxedValue(const std::any& value) override {
    if (value.type() != typeid(T))
      throw InvalidCastError(std::string("cannot set a variable of ") + typeid(T).name() + " from " +
                             value.type().name());
    SetValue(std::any_cast<const T&>(value));
  }
  std::string ToText() const override { return detail::ToText(runtimeValue_); }

  void ForcedUpdate() {
    onValueChanged_.Invoke(runtimeValue_);
    onBoxedValueChanged_.Invoke();
  }

  void OnEnable() override { runtimeValue_ = initialValue_; }

  engine::Event<T>& OnValueChanged() { return onValueChanged_; }
  const T& initialValue() const { return initialValue_; }
  // Content set-up only (what the editor would hold); game code never changes it.
  void SetInitialValue(const T& v) { initialValue_ = v; }

 private:
  T initialValue_{};
  T runtimeValue_{};
  engine::Event<T> onValueChanged_;
};

using VariableBool = Variable<bool>;
using VariableByte = Variable<uint8_t>;
using VariableChar = Variable<char16_t>;
using VariableShort = Variable<int16_t>;
using VariableInt = Variable<int32_t>;
using VariableLong = Variable<int64_t>;
using VariableFloat = Variable<float>;
using VariableDouble = Variable<double>;
using VariableString = Variable<std::string>;
// Any object: a shared handle compared by the object's own equality when both are present.
using VariableObject = Variable<std::shared_ptr<const void>>;

}  // namespace zumbly
