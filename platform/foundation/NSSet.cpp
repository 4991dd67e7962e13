/*
 * Implements the set on top of an ObjectTable, which finds objects by equality and lists them in
 * insertion order. Queries read the table directly, while derived sets and copies go through
 * allObjects and the vector constructor. That constructor is therefore the one place here where
 * nulls are dropped.
 */
#include "platform/foundation/NSSet.h"

#include "platform/foundation/CollectionDescription.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSEnumerator.h"
#include "platform/foundation/NSMutableSet.h"
#include "platform/runtime/ClassBuilder.h"

// ---- NSSet ------------------------------------------------------------------------------------

NSSet::NSSet(const std::vector<id>& objects) {
  // Nulls are skipped, so the count can be smaller than the length of the vector.
  for (const id& object : objects) {
    if (object) table_.insert(object, 1);
  }
}

Ref<NSSet> NSSet::set() { return makeRef<NSSet>(); }
Ref<NSSet> NSSet::setWithObjects(std::initializer_list<Literal> objects) {
  return makeRef<NSSet>(Literal::objects(objects));
}
// A null array gives an empty set.
Ref<NSSet> NSSet::setWithArray(const Ref<NSArray>& array) {
  return makeRef<NSSet>(array ? array->objects() : std::vector<id>());
}

id NSSet::member(const id& object) const {
  auto* entry = table_.find(object.get());
  return entry ? entry->first : nullptr;
}

// The oldest entry, so repeated calls agree. The empty check must come first, as front() needs an
// element.
id NSSet::anyObject() const { return table_.empty() ? nullptr : table_.entries().front().first; }

Ref<NSArray> NSSet::allObjects() const {
  std::vector<id> objects;
  objects.reserve(table_.size());
  for (const auto& entry : table_.entries()) objects.push_back(entry.first);
  return NSArray::arrayWithVector(std::move(objects));
}

// Walks an array made at this moment, so later changes to the set do not reach the enumerator.
Ref<NSEnumerator> NSSet::objectEnumerator() const { return makeRef<NSEnumerator>(allObjects()); }

// A null set counts as empty here, so only an empty set is a subset of it.
bool NSSet::isSubsetOfSet(const NSSet* other) const {
  if (!other) return table_.empty();
  for (const auto& entry : table_.entries()) {
    if (!other->table_.find(entry.first.get())) return false;
  }
  return true;
}

bool NSSet::intersectsSet(const NSSet* other) const {
  if (!other) return false;
  for (const auto& entry : table_.entries()) {
    if (other->table_.find(entry.first.get())) return true;
  }
  return false;
}

// Both sides hold distinct objects, so equal counts plus one subset test are enough; {1,2} and
// {1,2,3} already differ by count.
bool NSSet::isEqualToSet(const NSSet* other) const {
  return other && other->count() == count() && isSubsetOfSet(other);
}

// A null or an object already held gives a set equal to this one.
Ref<NSSet> NSSet::setByAddingObject(const id& object) const {
  std::vector<id> objects = allObjects()->objects();
  objects.push_back(object);
  return makeRef<NSSet>(objects);
}

// For null or an object that is no set the cast gives null, which isEqualToSet answers with false.
bool NSSet::isEqual(const NSObject* other) const { return isEqualToSet(dynamic_cast<const NSSet*>(other)); }

std::string NSSet::description() const { return describeCollection(this, 0); }

id NSSet::copy() const {
  // Only an object of exactly this class is shared. A subclass may still change, so its contents
  // go into a new NSSet.
  if (objectClass() == NSSet::staticClass()) return id(const_cast<NSSet*>(this));
  return makeRef<NSSet>(allObjects()->objects());
}

id NSSet::mutableCopy() const { return makeRef<NSMutableSet>(allObjects()->objects()); }

// ---- registration -----------------------------------------------------------------------------

BOPBOP_REGISTER(NSSet) {
  cls.classMethod<&NSSet::set>("set");
  cls.classMethod<&NSSet::setWithArray>("setWithArray:");
  cls.method<&NSSet::count>("count");
  cls.method<&NSSet::containsObject>("containsObject:");
  cls.method<&NSSet::member>("member:");
  cls.method<&NSSet::anyObject>("anyObject");
  cls.method<&NSSet::allObjects>("allObjects");
  cls.method<&NSSet::objectEnumerator>("objectEnumerator");
}
