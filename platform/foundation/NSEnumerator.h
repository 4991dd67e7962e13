#pragma once
// Walks a snapshot of a collection's objects; nextObject answers nil at the end.

#include "platform/runtime/NSObject.h"

class NSArray;

class NSEnumerator : public NSObject {
  BOPBOP_CLASS(NSEnumerator, NSObject)

  explicit NSEnumerator(Ref<NSArray> objects);

  id nextObject();
  Ref<NSArray> allObjects();  // what is left

 private:
  Ref<NSArray> objects_;
  size_t next_ = 0;
};
