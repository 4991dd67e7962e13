#pragma once
// The device's unique identifier: a random UUID made the first time it is asked for and kept in
// the application home ("DeviceIdentifier" in Library), so it stays the same across runs and
// differs between homes. A file that does not hold a UUID is replaced by a fresh one.

#include "platform/runtime/NSObject.h"

class NSString;

class DeviceIdentifier {
 public:
  static Ref<NSString> uniqueIdentifier();
};
