/*
 * Keeps one table entry per distinct object, with the number of times it was added as the entry's
 * value.
 */
#include "platform/foundation/NSCountedSet.h"

#include "platform/runtime/ClassBuilder.h"

void NSCountedSet::addObject(const id& object) {
  // A new object enters with 0 and is raised to 1 at once; one already present just goes up. Nil
  // is ignored.
  if (object) ++table_.insert(object, 0).second;
}

void NSCountedSet::removeObject(const id& object) {
  auto* entry = table_.find(object.get());
  // An entry leaves the table when its count reaches 0, so an object added twice is still a member
  // after one removal.
  if (entry && --entry->second == 0) table_.remove(object.get());
}

NSUInteger NSCountedSet::countForObject(const id& object) const {
  auto* entry = table_.find(object.get());
  return entry ? entry->second : 0;
}

BOPBOP_REGISTER(NSCountedSet) {
  cls.classMethod<&NSCountedSet::set>("set");
  cls.method<&NSCountedSet::countForObject>("countForObject:");
}
