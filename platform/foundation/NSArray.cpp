/*
 * Implements the ordered list on a vector of references whose constructor removes nils, which is
 * why searches, comparisons and joins call their elements without checking them. Methods that
 * derive an array copy or slice the vector and pass it through that constructor, leaving the
 * receiver as it was. All sorts end in one stable comparator sort, and the registration at the end
 * exposes a part of the methods to callers that go by selector name.
 */
#include "platform/foundation/NSArray.h"

#include <algorithm>

#include "platform/foundation/CollectionDescription.h"
#include "platform/foundation/NSEnumerator.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSSortDescriptor.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"

// Later objects move down over a dropped nil: {a, nil, b} becomes an array of two with b at index
// 1.
NSArray::NSArray(std::vector<id> objects) : objects_(std::move(objects)) { std::erase(objects_, nullptr); }

Ref<NSArray> NSArray::array() { return makeRef<NSArray>(); }

Ref<NSArray> NSArray::arrayWithObject(const id& object) { return makeRef<NSArray>(std::vector<id>{object}); }

Ref<NSArray> NSArray::arrayWithObjects(std::initializer_list<Literal> objects) {
  return makeRef<NSArray>(Literal::objects(objects));
}

Ref<NSArray> NSArray::arrayWithArray(const Ref<NSArray>& other) {
  return makeRef<NSArray>(other ? other->objects_ : std::vector<id>());
}

Ref<NSArray> NSArray::arrayWithVector(std::vector<id> objects) { return makeRef<NSArray>(std::move(objects)); }

id NSArray::objectAtIndex(NSUInteger index) const {
  // The index is unsigned, so a negative number converted to it is huge and fails this same test.
  if (index < objects_.size()) return objects_[index];
  // The last valid index is worked out as a signed number, so an empty array logs [0 .. -1]
  // instead of a huge bound.
  NSLog("*** -[%@ objectAtIndex:]: index %lu beyond bounds [0 .. %ld]", className(), index,
        NSInteger(objects_.size()) - 1);
  return nullptr;
}

id NSArray::firstObject() const { return objects_.empty() ? nullptr : objects_.front(); }
id NSArray::lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }

bool NSArray::containsObject(const id& object) const { return indexOfObject(object) != NSUInteger(NSNotFound); }

NSUInteger NSArray::indexOfObject(const id& object) const {
  // Nil is answered here, before any element's isEqual is called with a null pointer.
  if (!object) return NSUInteger(NSNotFound);
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i]->isEqual(object.get())) return i;
  }
  return NSUInteger(NSNotFound);
}

NSUInteger NSArray::indexOfObjectIdenticalTo(const id& object) const {
  auto found = std::find(objects_.begin(), objects_.end(), object);
  return found == objects_.end() ? NSUInteger(NSNotFound) : NSUInteger(found - objects_.begin());
}

Ref<NSArray> NSArray::arrayByAddingObject(const id& object) const {
  std::vector<id> list = objects_;
  // A nil object is appended here but removed again by the constructor, so the result then equals
  // the receiver.
  list.push_back(object);
  return makeRef<NSArray>(std::move(list));
}

Ref<NSArray> NSArray::arrayByAddingObjectsFromArray(const Ref<NSArray>& other) const {
  std::vector<id> list = objects_;
  if (other) list.insert(list.end(), other->objects_.begin(), other->objects_.end());
  return makeRef<NSArray>(std::move(list));
}

Ref<NSArray> NSArray::subarrayWithRange(NSRange range) const {
  // Both ends are clamped, and the length is measured against what remains after the start, so
  // location plus length is never summed and cannot overflow. With five objects, {3, 10} gives
  // indexes 3 and 4, and {9, 2} gives an empty array.
  size_t start = std::min<size_t>(range.location, objects_.size());
  size_t end = start + std::min<size_t>(range.length, objects_.size() - start);
  return makeRef<NSArray>(std::vector<id>(objects_.begin() + ptrdiff_t(start), objects_.begin() + ptrdiff_t(end)));
}

Ref<NSString> NSArray::componentsJoinedByString(std::string_view separator) const {
  std::string joined;
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (i) joined += separator;
    joined += objects_[i]->description();
  }
  return makeRef<NSString>(std::move(joined));
}

Ref<NSEnumerator> NSArray::objectEnumerator() const {
  // The enumerator is given this very array, and the cast is needed because a reference to it is
  // not const. The reverse enumerator below instead gets a reversed copy, which later changes to a
  // mutable array do not reach.
  return makeRef<NSEnumerator>(Ref<NSArray>(const_cast<NSArray*>(this)));
}

Ref<NSEnumerator> NSArray::reverseObjectEnumerator() const {
  return makeRef<NSEnumerator>(makeRef<NSArray>(std::vector<id>(objects_.rbegin(), objects_.rend())));
}

bool NSArray::isEqualToArray(const NSArray* other) const {
  // Comparing the sizes first lets the loop index both vectors with one counter. Order matters:
  // {1, 2} and {2, 1} are unequal.
  if (!other || other->objects_.size() != objects_.size()) return false;
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (!objects_[i]->isEqual(other->objects_[i].get())) return false;
  }
  return true;
}

Ref<NSArray> NSArray::sortedArrayUsingComparator(const NSComparator& comparator) const {
  std::vector<id> list = objects_;
  // Only an ascending answer counts as "less", so elements the comparator calls the same keep
  // their order. The comparator must be consistent, never calling both a before b and b before a,
  // or the sort's result is undefined.
  std::stable_sort(list.begin(), list.end(),
                   [&](const id& a, const id& b) { return comparator(a, b) == NSOrderedAscending; });
  return makeRef<NSArray>(std::move(list));
}

Ref<NSArray> NSArray::sortedArrayUsingSelector(Selector comparator) const {
  return sortedArrayUsingComparator(
      [comparator](const id& a, const id& b) { return NSSortDescriptor::compareWithSelector(a, b, comparator); });
}

Ref<NSArray> NSArray::sortedArrayUsingDescriptors(const Ref<NSArray>& descriptors) const {
  return sortedArrayUsingComparator(
      [descriptors](const id& a, const id& b) { return NSSortDescriptor::compareWithDescriptors(a, b, descriptors); });
}

id NSArray::valueForKey(std::string_view key) {
  std::vector<id> values;
  values.reserve(objects_.size());
  for (const id& object : objects_) {
    id value = object->valueForKey(key);
    // The null object holds the place of an element without a value. A nil would be dropped by the
    // constructor, and the values after it would no longer line up with their elements.
    values.push_back(value ? value : NSNull::null());
  }
  return makeRef<NSArray>(std::move(values));
}

// The cast gives null for anything that is not an array, which isEqualToArray answers with false.
// A subclass passes it, so arrays are compared by content whatever their exact class.
bool NSArray::isEqual(const NSObject* other) const { return isEqualToArray(dynamic_cast<const NSArray*>(other)); }

std::string NSArray::description() const { return describeCollection(this, 0); }

id NSArray::copy() const {
  // Only an object of exactly this class may share itself as its copy. A subclass can be mutable,
  // so it is copied into a plain array that later changes to the source cannot reach.
  if (objectClass() == NSArray::staticClass()) return id(const_cast<NSArray*>(this));
  return makeRef<NSArray>(objects_);
}

id NSArray::mutableCopy() const { return makeRef<NSMutableArray>(objects_); }

BOPBOP_REGISTER(NSArray) {
  cls.classMethod<&NSArray::array>("array");
  cls.classMethod<&NSArray::arrayWithArray>("arrayWithArray:");
  cls.classMethod<&NSArray::arrayWithObject>("arrayWithObject:");
  cls.method<&NSArray::count>("count");
  cls.method<&NSArray::objectAtIndex>("objectAtIndex:");
  cls.method<&NSArray::firstObject>("firstObject");
  cls.method<&NSArray::lastObject>("lastObject");
  cls.method<&NSArray::containsObject>("containsObject:");
  cls.method<&NSArray::indexOfObject>("indexOfObject:");
  cls.method<&NSArray::arrayByAddingObject>("arrayByAddingObject:");
  cls.method<&NSArray::objectEnumerator>("objectEnumerator");
  cls.method<&NSArray::reverseObjectEnumerator>("reverseObjectEnumerator");
  cls.method<&NSArray::subarrayWithRange>("subarrayWithRange:");
  // Selector callers pass a string object where the C++ method takes a view, so this one needs a
  // lambda to convert it.
  cls.method("componentsJoinedByString:",
             [](NSArray* self, Ref<NSString> separator) { return self->componentsJoinedByString(textOf(separator)); });
  cls.method<&NSArray::sortedArrayUsingSelector>("sortedArrayUsingSelector:");
  cls.method<&NSArray::sortedArrayUsingDescriptors>("sortedArrayUsingDescriptors:");
}
