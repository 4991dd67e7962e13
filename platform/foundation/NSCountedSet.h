#pragma once
// A set that counts how often each object was added; removing takes one away.

#include "platform/foundation/NSMutableSet.h"

class NSCountedSet : public NSMutableSet {
  BOPBOP_CLASS(NSCountedSet, NSMutableSet)

  NSCountedSet() = default;
  static Ref<NSCountedSet> set() { return makeRef<NSCountedSet>(); }

  void addObject(const id& object) override;
  void removeObject(const id& object) override;
  NSUInteger countForObject(const id& object) const;
};
