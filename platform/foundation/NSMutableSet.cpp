/*
 * Implements changes to a set, and the union, difference and intersection with another, on the
 * table inherited from NSSet. Operations that remove several objects walk a separate array of
 * members, so the table is not changed while it is being iterated.
 */
#include "platform/foundation/NSMutableSet.h"

#include "platform/foundation/NSArray.h"
#include "platform/runtime/ClassBuilder.h"

Ref<NSMutableSet> NSMutableSet::set() { return makeRef<NSMutableSet>(); }
Ref<NSMutableSet> NSMutableSet::setWithObjects(std::initializer_list<Literal> objects) {
  return makeRef<NSMutableSet>(Literal::objects(objects));
}

void NSMutableSet::addObject(const id& object) {
  if (object) table_.insert(object, 1);
}

void NSMutableSet::removeObject(const id& object) { table_.remove(object.get()); }

void NSMutableSet::addObjectsFromArray(const Ref<NSArray>& array) {
  if (!array) return;
  // Goes through the virtual addObject, so nil is skipped and a subclass's override takes effect.
  for (const id& object : *array) addObject(object);
}

void NSMutableSet::unionSet(const Ref<NSSet>& other) {
  if (!other) return;
  for (const id& object : *other) addObject(object);
}

void NSMutableSet::minusSet(const Ref<NSSet>& other) {
  if (!other) return;
  Ref<NSArray> objects = other->allObjects();  // the other set may be this one
  for (const id& object : *objects) table_.remove(object.get());
}

void NSMutableSet::intersectSet(const Ref<NSSet>& other) {
  // For {1, 2, 3} and {2, 3, 4} the array holds 1, 2 and 3, and only 1 is removed.
  Ref<NSArray> objects = allObjects();
  for (const id& object : *objects) {
    // A nil set counts as empty, so every member is removed.
    if (!other || !other->containsObject(object)) table_.remove(object.get());
  }
}

id NSMutableSet::copy() const { return makeRef<NSSet>(allObjects()->objects()); }

BOPBOP_REGISTER(NSMutableSet) {
  cls.classMethod<&NSMutableSet::set>("set");
  cls.method<&NSMutableSet::addObject>("addObject:");
  cls.method<&NSMutableSet::removeObject>("removeObject:");
  cls.method<&NSMutableSet::removeAllObjects>("removeAllObjects");
}
