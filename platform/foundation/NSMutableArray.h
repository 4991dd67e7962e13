#pragma once
// An array that changes in place. Adding nil is ignored with a log line rather than a crash.

#include "platform/foundation/NSArray.h"

class NSMutableArray : public NSArray {
  BOPBOP_CLASS(NSMutableArray, NSArray)

  NSMutableArray() = default;
  explicit NSMutableArray(std::vector<id> objects) : NSArray(std::move(objects)) {}
  static Ref<NSMutableArray> array();
  static Ref<NSMutableArray> arrayWithCapacity(NSUInteger capacity);
  static Ref<NSMutableArray> arrayWithObjects(std::initializer_list<Literal> objects);
  static Ref<NSMutableArray> arrayWithArray(const Ref<NSArray>& other);

  void addObject(const id& object);
  void insertObjectAtIndex(const id& object, NSUInteger index);  // clamped to the end
  void addObjectsFromArray(const Ref<NSArray>& other);
  void replaceObjectAtIndexWithObject(NSUInteger index, const id& object);
  void exchangeObjectAtIndexWithObjectAtIndex(NSUInteger first, NSUInteger second);
  void removeObjectAtIndex(NSUInteger index);
  void removeObject(const id& object);  // every equal object
  void removeObjectIdenticalTo(const id& object);
  void removeLastObject();
  void removeAllObjects();
  void sortUsingComparator(const NSComparator& comparator);
  void sortUsingDescriptors(const Ref<NSArray>& descriptors);

  id copy() const override;
};
