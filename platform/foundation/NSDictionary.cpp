/*
 * Implements an immutable dictionary over an ObjectTable that finds entries by key and keeps them
 * in order. The factories gather (key, object) pairs into a vector and pass it to the constructor,
 * which stores them through put, the step that drops nils and lets later keys win. Lookups answer
 * nil for a missing key, while the enumerators, copies and descriptions work from the table's
 * ordered entries. Changes go through the protected put, remove and removeAll, which leave it to
 * subclasses to offer mutation.
 */
#include "platform/foundation/NSDictionary.h"

#include <functional>

#include "platform/foundation/CollectionDescription.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSEnumerator.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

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

// The object comes first in the arguments, but the key comes first in an Entry.
Ref<NSDictionary> NSDictionary::dictionaryWithObjectForKey(const id& object, const id& key) {
  return makeRef<NSDictionary>(std::vector<Entry>{{key, object}});
}

Ref<NSDictionary> NSDictionary::dictionaryWithObjectsForKeys(const Ref<NSArray>& objects, const Ref<NSArray>& keys) {
  std::vector<Entry> list;
  if (objects && keys) {
    // Stops at the shorter array, so 3 objects with 2 keys give 2 entries. If either array is nil
    // the result is empty.
    for (size_t i = 0; i < objects->count() && i < keys->count(); ++i) {
      list.emplace_back(keys->objects()[i], objects->objects()[i]);
    }
  }
  return makeRef<NSDictionary>(list);
}

Ref<NSDictionary> NSDictionary::dictionaryWithDictionary(const Ref<NSDictionary>& other) {
  return makeRef<NSDictionary>(other ? other->entries() : std::vector<Entry>());
}

id NSDictionary::objectForKey(const id& key) const {
  const Entry* entry = table_.find(key.get());
  return entry ? entry->second : nullptr;
}

// The table is searched with the characters themselves, which spares string lookups a temporary
// object.
id NSDictionary::objectForKey(std::string_view key) const {
  const Entry* entry = table_.find(key);
  return entry ? entry->second : nullptr;
}

Ref<NSArray> NSDictionary::allKeys() const {
  std::vector<id> keys;
  keys.reserve(table_.size());
  for (const auto& entry : table_.entries()) keys.push_back(entry.first);
  return NSArray::arrayWithVector(std::move(keys));
}

Ref<NSArray> NSDictionary::allValues() const {
  std::vector<id> values;
  values.reserve(table_.size());
  for (const auto& entry : table_.entries()) values.push_back(entry.second);
  return NSArray::arrayWithVector(std::move(values));
}

// allKeys builds a new array, so the enumerator walks the keys as they were at this moment and
// later changes to the dictionary don't reach it.
Ref<NSEnumerator> NSDictionary::keyEnumerator() const { return makeRef<NSEnumerator>(allKeys()); }
Ref<NSEnumerator> NSDictionary::objectEnumerator() const { return makeRef<NSEnumerator>(allValues()); }

// Order plays no part. With equal counts and unique keys, finding each of our keys on the other
// side with an equal value is enough, and no reverse check is needed.
bool NSDictionary::isEqualToDictionary(const NSDictionary* other) const {
  if (!other || other->count() != count()) return false;
  for (const auto& [key, value] : table_.entries()) {
    id theirs = other->objectForKey(key);
    if (!theirs || !value->isEqual(theirs.get())) return false;
  }
  return true;
}

id NSDictionary::valueForKey(std::string_view key) { return objectForKey(key); }

bool NSDictionary::isEqual(const NSObject* other) const {
  // Any other type casts to null, which isEqualToDictionary answers with false.
  return isEqualToDictionary(dynamic_cast<const NSDictionary*>(other));
}

std::string NSDictionary::description() const { return describeCollection(this, 0); }

id NSDictionary::copy() const {
  // An object of exactly this class can't change, so sharing it is as good as copying. A subclass
  // instance may be mutable and gets an immutable snapshot instead.
  if (objectClass() == NSDictionary::staticClass()) return id(const_cast<NSDictionary*>(this));
  return makeRef<NSDictionary>(entries());
}

id NSDictionary::mutableCopy() const { return makeRef<NSMutableDictionary>(entries()); }

void NSDictionary::put(const id& key, const id& object) {
  // insert answers the entry for the key, whether found or new, and the value is then set in it.
  // Replacing a value therefore keeps the entry's place in the order.
  if (key && object) table_.insert(key, nullptr).second = object;
}

void NSDictionary::remove(const id& key) { table_.remove(key.get()); }

void NSDictionary::removeAll() { table_.clear(); }

BOPBOP_REGISTER(NSDictionary) {
  cls.classMethod<&NSDictionary::dictionary>("dictionary");
  cls.classMethod<&NSDictionary::dictionaryWithDictionary>("dictionaryWithDictionary:");
  cls.classMethod<&NSDictionary::dictionaryWithObjectForKey>("dictionaryWithObject:forKey:");
  cls.method<&NSDictionary::count>("count");
  // The cast picks the overload that takes an object; objectForKey also has a string_view form, so
  // its bare name would be ambiguous.
  cls.method<static_cast<id (NSDictionary::*)(const id&) const>(&NSDictionary::objectForKey)>("objectForKey:");
  cls.method<&NSDictionary::allKeys>("allKeys");
  cls.method<&NSDictionary::allValues>("allValues");
  cls.method<&NSDictionary::keyEnumerator>("keyEnumerator");
  cls.method<&NSDictionary::objectEnumerator>("objectEnumerator");
}
