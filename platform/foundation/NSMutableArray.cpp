/*
 * Changes the object vector inherited from NSArray in place, and registers part of the interface
 * under selector names for the runtime. Single-object adds log and ignore nil, while replacing and
 * removing quietly do nothing when an index is out of range. Sorting builds a sorted array through
 * NSArray and then takes over its contents.
 */
#include "platform/foundation/NSMutableArray.h"

#include <algorithm>

#include "platform/foundation/NSLog.h"
#include "platform/runtime/ClassBuilder.h"

Ref<NSMutableArray> NSMutableArray::array() { return makeRef<NSMutableArray>(); }

Ref<NSMutableArray> NSMutableArray::arrayWithCapacity(NSUInteger capacity) {
  auto array = makeRef<NSMutableArray>();
  // Only reserves storage; the array still starts with a count of zero.
  array->objects_.reserve(capacity);
  return array;
}

Ref<NSMutableArray> NSMutableArray::arrayWithObjects(std::initializer_list<Literal> objects) {
  // NSArray turns the literals into objects, and its vector then seeds the mutable array.
  return makeRef<NSMutableArray>(NSArray::arrayWithObjects(objects)->objects());
}

Ref<NSMutableArray> NSMutableArray::arrayWithArray(const Ref<NSArray>& other) {
  // A nil source gives an empty array, not nil.
  return makeRef<NSMutableArray>(other ? other->objects() : std::vector<id>());
}

void NSMutableArray::addObject(const id& object) {
  if (!object) {
    NSLog("*** -[NSMutableArray addObject:]: object cannot be nil");
    return;
  }
  objects_.push_back(object);
}

void NSMutableArray::insertObjectAtIndex(const id& object, NSUInteger index) {
  if (!object) {
    NSLog("*** -[NSMutableArray insertObject:atIndex:]: object cannot be nil");
    return;
  }
  // With three elements, index 10 is clamped to 3 and the object goes last, while index 1 moves
  // the second and third elements up.
  objects_.insert(objects_.begin() + ptrdiff_t(std::min<size_t>(index, objects_.size())), object);
}

void NSMutableArray::addObjectsFromArray(const Ref<NSArray>& other) {
  if (other) objects_.insert(objects_.end(), other->begin(), other->end());
}

void NSMutableArray::replaceObjectAtIndexWithObject(NSUInteger index, const id& object) {
  // Both a bad index and a nil object leave the array as it was, without a log line.
  if (index < objects_.size() && object) objects_[index] = object;
}

void NSMutableArray::exchangeObjectAtIndexWithObjectAtIndex(NSUInteger first, NSUInteger second) {
  // Both indexes must be in range, otherwise neither element moves.
  if (first < objects_.size() && second < objects_.size()) std::swap(objects_[first], objects_[second]);
}

void NSMutableArray::removeObjectAtIndex(NSUInteger index) {
  if (index < objects_.size()) objects_.erase(objects_.begin() + ptrdiff_t(index));
}

void NSMutableArray::removeObject(const id& object) {
  // Nil is turned away first, so isEqual is never asked to compare with a null pointer here.
  if (!object) return;
  std::erase_if(objects_, [&](const id& element) { return element->isEqual(object.get()); });
}

// Compares the references themselves with ==, so an equal but separate object stays, unlike in
// removeObject.
void NSMutableArray::removeObjectIdenticalTo(const id& object) { std::erase(objects_, object); }

void NSMutableArray::removeLastObject() {
  if (!objects_.empty()) objects_.pop_back();
}

void NSMutableArray::removeAllObjects() { objects_.clear(); }

void NSMutableArray::sortUsingComparator(const NSComparator& comparator) {
  // The sorted result is a separate array, so the comparator never sees this one half sorted.
  objects_ = sortedArrayUsingComparator(comparator)->objects();
}

void NSMutableArray::sortUsingDescriptors(const Ref<NSArray>& descriptors) {
  objects_ = sortedArrayUsingDescriptors(descriptors)->objects();
}

// The result is a plain NSArray, which lacks the changing methods.
id NSMutableArray::copy() const { return makeRef<NSArray>(objects_); }

// Each selector string must match the method's arguments, one colon for each.
BOPBOP_REGISTER(NSMutableArray) {
  cls.classMethod<&NSMutableArray::array>("array");
  cls.classMethod<&NSMutableArray::arrayWithCapacity>("arrayWithCapacity:");
  cls.classMethod<&NSMutableArray::arrayWithArray>("arrayWithArray:");
  cls.method<&NSMutableArray::addObject>("addObject:");
  cls.method<&NSMutableArray::insertObjectAtIndex>("insertObject:atIndex:");
  cls.method<&NSMutableArray::addObjectsFromArray>("addObjectsFromArray:");
  cls.method<&NSMutableArray::replaceObjectAtIndexWithObject>("replaceObjectAtIndex:withObject:");
  cls.method<&NSMutableArray::removeObjectAtIndex>("removeObjectAtIndex:");
  cls.method<&NSMutableArray::removeObject>("removeObject:");
  cls.method<&NSMutableArray::removeLastObject>("removeLastObject");
  cls.method<&NSMutableArray::removeAllObjects>("removeAllObjects");
}
