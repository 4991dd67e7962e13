#pragma once
// An ordered list of objects (never nil). C++ walks it with range-for and builds it from
// initializer lists: NSArray::arrayWithObjects({"a", 1, obj}).

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/foundation/FoundationTypes.h"
#include "platform/foundation/Literal.h"
#include "platform/runtime/NSObject.h"

class NSEnumerator;
class NSMutableArray;
class NSSortDescriptor;
class NSString;

using NSComparator = std::function<NSComparisonResult(const id& a, const id& b)>;

class NSArray : public NSObject {
  BOPBOP_CLASS(NSArray, NSObject)

  NSArray() = default;
  explicit NSArray(std::vector<id> objects);  // nils are dropped

  static Ref<NSArray> array();
  static Ref<NSArray> arrayWithObject(const id& object);
  static Ref<NSArray> arrayWithObjects(std::initializer_list<Literal> objects);
  static Ref<NSArray> arrayWithArray(const Ref<NSArray>& other);
  static Ref<NSArray> arrayWithVector(std::vector<id> objects);

  NSUInteger count() const noexcept { return objects_.size(); }
  id objectAtIndex(NSUInteger index) const;  // nil, with a log line, past the end
  id firstObject() const;
  id lastObject() const;
  bool containsObject(const id& object) const;
  NSUInteger indexOfObject(const id& object) const;  // by isEqual:, NSNotFound when absent
  NSUInteger indexOfObjectIdenticalTo(const id& object) const;
  Ref<NSArray> arrayByAddingObject(const id& object) const;
  Ref<NSArray> arrayByAddingObjectsFromArray(const Ref<NSArray>& other) const;
  Ref<NSArray> subarrayWithRange(NSRange range) const;  // clamped to the array
  Ref<NSString> componentsJoinedByString(std::string_view separator) const;
  Ref<NSEnumerator> objectEnumerator() const;
  Ref<NSEnumerator> reverseObjectEnumerator() const;
  bool isEqualToArray(const NSArray* other) const;

  // Stable sorts.
  Ref<NSArray> sortedArrayUsingComparator(const NSComparator& comparator) const;
  // With the registered two-object method, such as "compare:", of the elements.
  Ref<NSArray> sortedArrayUsingSelector(Selector comparator) const;
  Ref<NSArray> sortedArrayUsingDescriptors(const Ref<NSArray>& descriptors) const;

  // Key-value coding of an array: the array of each element's value (nulls for nils).
  id valueForKey(std::string_view key) override;

  const std::vector<id>& objects() const noexcept { return objects_; }
  std::vector<id>::const_iterator begin() const noexcept { return objects_.begin(); }
  std::vector<id>::const_iterator end() const noexcept { return objects_.end(); }

  bool isEqual(const NSObject* other) const override;
  size_t hash() const override { return objects_.size(); }
  std::string description() const override;
  id copy() const override;
  id mutableCopy() const override;

 protected:
  std::vector<id> objects_;
};
