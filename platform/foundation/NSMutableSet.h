/*
 * Adds changing operations to NSSet, working on the table it inherits.
 */
#pragma once
// A set that changes in place.

#include "platform/foundation/NSSet.h"

class NSMutableSet : public NSSet {
  BOPBOP_CLASS(NSMutableSet, NSSet)

  NSMutableSet() = default;
  explicit NSMutableSet(const std::vector<id>& objects) : NSSet(objects) {}
  static Ref<NSMutableSet> set();
  static Ref<NSMutableSet> setWithObjects(std::initializer_list<Literal> objects);

  // The bulk additions call this for each object, so an override sees them too. minusSet,
  // intersectSet and removeAllObjects work on the table directly and bypass an override of
  // removeObject.
  virtual void addObject(const id& object);  // nil is ignored
  virtual void removeObject(const id& object);
  void addObjectsFromArray(const Ref<NSArray>& array);
  void unionSet(const Ref<NSSet>& other);
  void minusSet(const Ref<NSSet>& other);
  void intersectSet(const Ref<NSSet>& other);
  void removeAllObjects() { table_.clear(); }

  id copy() const override;
};
