#pragma once
// The device the application runs on: a model name, the system's name and version, and a
// unique identifier, a random UUID made once and kept in the application home.

#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"

class UIDevice : public NSObject {
  BOPBOP_CLASS(UIDevice, NSObject)

  static Ref<UIDevice> currentDevice();

  // Upper-case UUID text; the same in every run with the same application home.
  Ref<NSString> uniqueIdentifier() const;
  Ref<NSString> model() const { return "iPhone"_ns; }
  Ref<NSString> localizedModel() const { return model(); }
  Ref<NSString> systemName() const { return "iPhone OS"_ns; }
  Ref<NSString> systemVersion() const { return "3.1.3"_ns; }
  Ref<NSString> name() const;
};
