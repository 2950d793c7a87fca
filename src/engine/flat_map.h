// A map kept as a sorted vector of pairs: the same order and lookups as std::map for the small
// sets a board tracks (pieces by instance id), but inserting and erasing move entries inside one
// buffer instead of making and freeing a node each time, so play makes no heap traffic once the
// buffer has grown to the most entries held at once. Iterators and references are invalidated by
// every insert and erase (as with a vector).
#pragma once

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

namespace engine {

template <class K, class V>
class FlatMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  FlatMap() = default;
  explicit FlatMap(size_t reserve) { items_.reserve(reserve); }

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }  // keeps the buffer
  void reserve(size_t n) { items_.reserve(n); }
  size_t capacity() const { return items_.capacity(); }

  iterator find(const K& k) {
    auto it = LowerBound(k);
    return it != items_.end() && it->first == k ? it : items_.end();
  }
  const_iterator find(const K& k) const {
    auto it = std::lower_bound(items_.begin(), items_.end(), k, Less);
    return it != items_.end() && it->first == k ? it : items_.end();
  }
  size_t count(const K& k) const { return find(k) == end() ? 0 : 1; }

  // Inserts (k, v) unless k is there; the entry for k, and whether it was inserted.
  template <class... A>
  std::pair<iterator, bool> try_emplace(const K& k, A&&... args) {
    auto it = LowerBound(k);
    if (it != items_.end() && it->first == k) return {it, false};
    return {items_.emplace(it, std::piecewise_construct, std::forward_as_tuple(k), std::forward_as_tuple(std::forward<A>(args)...)),
            true};
  }
  V& operator[](const K& k) { return try_emplace(k).first->second; }
  // The first entry whose key is above k.
  iterator upper_bound(const K& k) {
    return std::upper_bound(items_.begin(), items_.end(), k, [](const K& key, const value_type& a) { return key < a.first; });
  }

  size_t erase(const K& k) {
    auto it = find(k);
    if (it == items_.end()) return 0;
    items_.erase(it);
    return 1;
  }
  iterator erase(iterator it) { return items_.erase(it); }

 private:
  static bool Less(const value_type& a, const K& k) { return a.first < k; }
  iterator LowerBound(const K& k) { return std::lower_bound(items_.begin(), items_.end(), k, Less); }

  std::vector<value_type> items_;
};

}  // namespace engine
