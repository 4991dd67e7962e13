#include "platform/foundation/NSDictionary.h"

#include <functional>

#include "platform/foundation/CollectionDescription.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSEnumerator.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

// NSString hashes its UTF-8 text with std::hash, so a bare text finds the same bucket.
size_t NSDictionary::KeyHash::operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }

bool NSDictionary::KeyEqual::operator()(const NSObject* a, std::string_view b) const {
  auto* string = dynamic_cast<const NSString*>(a);
  return string && string->utf8() == b;
}

NSDictionary::NSDictionary(const std::vector<Entry>& entries) {
  for (const auto& [key, object] : entries) put(key, object);
}

Ref<NSDictionary> NSDictionary::dictionary() { return makeRef<NSDictionary>(); }

Ref<NSDictionary> NSDictionary::dictionaryWithEntries(std::initializer_list<std::pair<Literal, Literal>> entries) {
  std::vector<Entry> list;
  list.reserve(entries.size());
  for (const auto& [key, object] : entries) list.emplace_back(key.object(), object.object());
  return makeRef<NSDictionary>(list);
}

Ref<NSDictionary> NSDictionary::dictionaryWithObjectForKey(const id& object, const id& key) {
  return makeRef<NSDictionary>(std::vector<Entry>{{key, object}});
}

Ref<NSDictionary> NSDictionary::dictionaryWithObjectsForKeys(const Ref<NSArray>& objects, const Ref<NSArray>& keys) {
  std::vector<Entry> list;
  if (objects && keys) {
    for (size_t i = 0; i < objects->count() && i < keys->count(); ++i) {
      list.emplace_back(keys->objects()[i], objects->objects()[i]);
    }
  }
  return makeRef<NSDictionary>(list);
}

Ref<NSDictionary> NSDictionary::dictionaryWithDictionary(const Ref<NSDictionary>& other) {
  return makeRef<NSDictionary>(other ? other->entries_ : std::vector<Entry>());
}

id NSDictionary::objectForKey(const id& key) const {
  if (!key) return nullptr;
  auto found = index_.find(key.get());
  return found == index_.end() ? nullptr : entries_[found->second].second;
}

id NSDictionary::objectForKey(std::string_view key) const {
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : entries_[found->second].second;
}

Ref<NSArray> NSDictionary::allKeys() const {
  std::vector<id> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) keys.push_back(entry.first);
  return NSArray::arrayWithVector(std::move(keys));
}

Ref<NSArray> NSDictionary::allValues() const {
  std::vector<id> values;
  values.reserve(entries_.size());
  for (const auto& entry : entries_) values.push_back(entry.second);
  return NSArray::arrayWithVector(std::move(values));
}

Ref<NSEnumerator> NSDictionary::keyEnumerator() const { return makeRef<NSEnumerator>(allKeys()); }
Ref<NSEnumerator> NSDictionary::objectEnumerator() const { return makeRef<NSEnumerator>(allValues()); }

bool NSDictionary::isEqualToDictionary(const NSDictionary* other) const {
  if (!other || other->entries_.size() != entries_.size()) return false;
  for (const auto& [key, value] : entries_) {
    id theirs = other->objectForKey(key);
    if (!theirs || !value->isEqual(theirs.get())) return false;
  }
  return true;
}

id NSDictionary::valueForKey(std::string_view key) { return objectForKey(key); }

bool NSDictionary::isEqual(const NSObject* other) const {
  return isEqualToDictionary(dynamic_cast<const NSDictionary*>(other));
}

std::string NSDictionary::description() const { return describeCollection(this, 0); }

id NSDictionary::copy() const {
  if (objectClass() == NSDictionary::staticClass()) return id(const_cast<NSDictionary*>(this));
  return makeRef<NSDictionary>(entries_);
}

id NSDictionary::mutableCopy() const { return makeRef<NSMutableDictionary>(entries_); }

void NSDictionary::put(const id& key, const id& object) {
  if (!key || !object) return;
  auto found = index_.find(key.get());
  if (found != index_.end()) {
    entries_[found->second].second = object;
    return;
  }
  // A mutable key would change under the table, so the table keeps a copy when there is one.
  id kept = key->copy();
  if (!kept) kept = key;
  entries_.emplace_back(kept, object);
  index_.emplace(kept.get(), entries_.size() - 1);
}

void NSDictionary::remove(const id& key) {
  if (!key) return;
  auto found = index_.find(key.get());
  if (found == index_.end()) return;
  size_t position = found->second;
  index_.erase(found);
  entries_.erase(entries_.begin() + ptrdiff_t(position));
  for (auto& slot : index_) {
    if (slot.second > position) --slot.second;
  }
}

void NSDictionary::removeAll() {
  index_.clear();
  entries_.clear();
}

BOPBOP_REGISTER(NSDictionary) {
  cls.classMethod<&NSDictionary::dictionary>("dictionary");
  cls.classMethod<&NSDictionary::dictionaryWithDictionary>("dictionaryWithDictionary:");
  cls.classMethod<&NSDictionary::dictionaryWithObjectForKey>("dictionaryWithObject:forKey:");
  cls.method<&NSDictionary::count>("count");
  cls.method<static_cast<id (NSDictionary::*)(const id&) const>(&NSDictionary::objectForKey)>("objectForKey:");
  cls.method<&NSDictionary::allKeys>("allKeys");
  cls.method<&NSDictionary::allValues>("allValues");
  cls.method<&NSDictionary::keyEnumerator>("keyEnumerator");
  cls.method<&NSDictionary::objectEnumerator>("objectEnumerator");
}
