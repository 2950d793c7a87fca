// A dictionary that data assets can store: the stored form is a plain list of pairs (what an
// asset file can hold), the run-time form a hash map. The two meet only around serialization,
// so run-time edits reach the stored list at the next OnBeforeSerialize.
#pragma once

#include <any>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "data/variable.h"  // InvalidCastError
#include "engine/log.h"

namespace zumbly {

// A lookup of a key the dictionary does not hold.
class KeyNotFoundError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Asked of the binary-serialization hooks, which the stored form never goes through.
class NotImplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The stored pair. The name keeps the asset format's historical spelling.
template <typename K, typename V>
struct SerializalePair {
  K Key{};
  V Value{};
  bool operator==(const SerializalePair&) const = default;
};

template <typename K, typename V>
class SerializableDictionary {
 public:
  using Pair = SerializalePair<K, V>;
  using Entry = std::pair<K, V>;

  // Stored form: what an asset file holds.
  std::vector<Pair> pairs;
  // Kept for the asset format; nothing reads or writes them.
  std::vector<K> keys;
  std::vector<V> values;

  // --- indexer
  const V& operator[](const K& key) const { return entries_[IndexOf(key)].second; }
  V& operator[](const K& key) { return entries_[IndexOf(key)].second; }
  void Set(const K& key, V value) { Put(key, std::move(value)); }

  // Replaces the value of an existing key: filling a table twice must never fail.
  void Add(const K& key, V value) { Put(key, std::move(value)); }
  void Add(const Pair& p) { Put(p.Key, p.Value); }

  bool Remove(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [k, i] : index_)
      if (i > at) --i;
    return true;
  }

  bool ContainsKey(const K& key) const { return index_.count(key) != 0; }
  bool TryGetValue(const K& key, V& out) const {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    out = entries_[it->second].second;
    return true;
  }
  // Pointer form of TryGetValue: nullptr when missing.
  const V* Find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }

  // The number of stored pairs, not of run-time entries: the two agree after loading and after
  // each serialization, and the difference shows edits not yet stored.
  int Count() const { return static_cast<int>(pairs.size()); }

  // Run-time view, in insertion order (a replaced value keeps its key's place).
  std::vector<K> Keys() const {
    std::vector<K> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
  }
  std::vector<V> Values() const {
    std::vector<V> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.second);
    return out;
  }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  size_t RuntimeCount() const { return entries_.size(); }

  void Clear() {
    entries_.clear();
    index_.clear();
    pairs.clear();
  }

  void OnBeforeSerialize() {
    pairs.clear();
    pairs.reserve(entries_.size());
    for (const auto& [k, v] : entries_) pairs.push_back(Pair{k, v});
  }

  // A key stored twice is a data error of the asset: say which key, and keep the last value
  // (what a later edit of the same key meant).
  void OnAfterDeserialize() {
    entries_.clear();
    index_.clear();
    for (const Pair& p : pairs) {
      if (ContainsKey(p.Key)) engine::Log::Warning("SerializableDictionary: key {} is stored twice; the last value wins", KeyText(p.Key));
      Put(p.Key, p.Value);
    }
  }

  // --- untyped access: keys and values must be of the declared types.
  void AddBoxed(const std::any& key, const std::any& value) { Put(Unbox<K>(key), Unbox<V>(value)); }
  const V& GetBoxed(const std::any& key) const { return (*this)[Unbox<K>(key)]; }
  bool ContainsBoxed(const std::any& key) const {
    if (key.type() != typeid(K)) return false;
    return ContainsKey(std::any_cast<const K&>(key));
  }

  // Binary serialization is not a path this dictionary supports.
  [[noreturn]] void GetObjectData() const { throw NotImplementedError("SerializableDictionary: binary serialization"); }
  [[noreturn]] void OnDeserialization() { throw NotImplementedError("SerializableDictionary: binary deserialization"); }

 private:
  void Put(const K& key, V value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      entries_[it->second].second = std::move(value);
      return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
  }

  size_t IndexOf(const K& key) const {
    auto it = index_.find(key);
    if (it == index_.end()) throw KeyNotFoundError("SerializableDictionary: key " + KeyText(key) + " not found");
    return it->second;
  }

  template <typename T>
  static T Unbox(const std::any& a) {
    if (a.type() != typeid(T))
      throw InvalidCastError(std::string("SerializableDictionary: expected ") + typeid(T).name() + ", got " + a.type().name());
    return std::any_cast<const T&>(a);
  }

  static std::string KeyText(const K& key) {
    if constexpr (fmt::is_formattable<K>::value) return fmt::format("\"{}\"", key);
    else return "(of an unprintable type)";
  }

  std::vector<Entry> entries_;
  std::unordered_map<K, size_t> index_;
};

}  // namespace zumbly
