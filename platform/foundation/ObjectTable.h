#pragma once
// Objects as keys in insertion order, compared with isEqual:/hash, each with a value: the storage
// of dictionaries (value: the object) and sets (value: the count). Keys are copied when they can
// be, since a mutable key changing inside the table would lose its place. A string key can be
// looked up by its text alone.

#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/runtime/NSObject.h"

namespace foundation_detail {
size_t hashOfText(std::string_view text);  // as NSString::hash
bool isStringWithText(const NSObject* object, std::string_view text);
}  // namespace foundation_detail

template <class Value>
class ObjectTable {
 public:
  using Entry = std::pair<id, Value>;

  size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  const std::vector<Entry>& entries() const noexcept { return entries_; }

  Entry* find(const NSObject* key) {
    if (!key) return nullptr;
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second];
  }
  const Entry* find(const NSObject* key) const { return const_cast<ObjectTable*>(this)->find(key); }
  const Entry* find(std::string_view text) const {
    auto found = index_.find(text);
    return found == index_.end() ? nullptr : &entries_[found->second];
  }

  // The entry for the key, made with `initial` when there was none.
  Entry& insert(const id& key, Value initial) {
    if (Entry* existing = find(key.get())) return *existing;
    id kept = key->copy();
    if (!kept) kept = key;
    entries_.emplace_back(kept, std::move(initial));
    index_.emplace(kept.get(), entries_.size() - 1);
    return entries_.back();
  }

  void remove(const NSObject* key) {
    if (!key) return;
    auto found = index_.find(key);
    if (found == index_.end()) return;
    size_t position = found->second;
    index_.erase(found);
    entries_.erase(entries_.begin() + ptrdiff_t(position));
    for (auto& slot : index_) {
      if (slot.second > position) --slot.second;
    }
  }

  void clear() {
    index_.clear();
    entries_.clear();
  }

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const NSObject* key) const { return key->hash(); }
    size_t operator()(std::string_view text) const { return foundation_detail::hashOfText(text); }
  };
  struct KeyEqual {
    using is_transparent = void;
    bool operator()(const NSObject* a, const NSObject* b) const { return a->isEqual(b); }
    bool operator()(const NSObject* a, std::string_view b) const { return foundation_detail::isStringWithText(a, b); }
    bool operator()(std::string_view a, const NSObject* b) const { return foundation_detail::isStringWithText(b, a); }
  };

  std::vector<Entry> entries_;
  std::unordered_map<const NSObject*, size_t, KeyHash, KeyEqual> index_;  // key → position in entries_
};
