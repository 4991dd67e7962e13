#pragma once
// Sorting by key: each descriptor compares the values at its key path with a selector
// ("compare:" unless told), ascending or not; later descriptors break ties.

#include <string>
#include <string_view>

#include "platform/foundation/FoundationTypes.h"
#include "platform/runtime/NSObject.h"

class NSArray;

class NSSortDescriptor : public NSObject {
  BOPBOP_CLASS(NSSortDescriptor, NSObject)

  NSSortDescriptor(std::string key, bool ascending, Selector selector = Selector("compare:"))
      : key_(std::move(key)), ascending_(ascending), selector_(selector) {}
  static Ref<NSSortDescriptor> sortDescriptorWithKeyAscending(std::string_view key, bool ascending);

  const std::string& key() const noexcept { return key_; }
  bool ascending() const noexcept { return ascending_; }
  NSComparisonResult compareObjectToObject(const id& a, const id& b) const;

  // a's registered method `selector` called with b; nil sorts first, a missing method ties.
  static NSComparisonResult compareWithSelector(const id& a, const id& b, Selector selector);
  static NSComparisonResult compareWithDescriptors(const id& a, const id& b, const Ref<NSArray>& descriptors);

 private:
  std::string key_;
  bool ascending_;
  Selector selector_;
};
