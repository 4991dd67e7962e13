/*
 * Creates the shared null object on first use and makes `null` callable by name.
 */
#include "platform/foundation/NSNull.h"

#include "platform/runtime/ClassBuilder.h"

Ref<NSNull> NSNull::null() {
  static NSNull* const shared = Ref<NSNull>(new NSNull).leak();  // one reference kept for good
  return Ref<NSNull>(shared);
}

BOPBOP_REGISTER(NSNull) { cls.classMethod<&NSNull::null>("null"); }
