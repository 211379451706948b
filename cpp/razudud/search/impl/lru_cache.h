// LruCache: a fixed-capacity map that forgets its least recently used entry
// first; the search implementations keep recent lookup results in it.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

template <typename Key, typename Value>
class LruCache {
 public:
  explicit LruCache(std::size_t capacity) : capacity(capacity) {}

  // A copy of the value, made the most recent entry; nothing on a miss.
  std::optional<Value> get(const Key& key) {
    auto found = index.find(key);
    if (found == index.end()) return std::nullopt;
    entries.splice(entries.begin(), entries, found->second);
    return found->second->second;
  }

  // Stores the value as the most recent entry, evicting the least recent
  // one when full.
  void put(const Key& key, Value value) {
    auto found = index.find(key);
    if (found != index.end()) {
      found->second->second = std::move(value);
      entries.splice(entries.begin(), entries, found->second);
      return;
    }
    if (capacity == 0) return;
    if (entries.size() >= capacity) {
      index.erase(entries.back().first);
      entries.pop_back();
    }
    entries.emplace_front(key, std::move(value));
    index.emplace(key, entries.begin());
  }

  std::size_t size() const { return entries.size(); }

 private:
  using Entries = std::list<std::pair<Key, Value>>;

  Entries entries;  // most recently used first
  std::unordered_map<Key, typename Entries::iterator> index;
  std::size_t capacity;
};
