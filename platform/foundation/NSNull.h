#pragma once
// The one object that stands for nothing inside collections.

#include "platform/runtime/NSObject.h"

class NSNull : public NSObject {
  BOPBOP_CLASS(NSNull, NSObject)

  static Ref<NSNull> null();
  std::string description() const override { return "<null>"; }
  id copy() const override { return null(); }

 private:
  NSNull() = default;
};
