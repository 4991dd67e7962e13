#pragma once
// Where each application supplies its service endpoints and credentials. This base answers nil
// for everything; the application's category replaces these class operations with its own
// (registered under the same selectors), and the service connections find the class and the
// operation by name at run time, so they never depend on the application.

#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/runtime/NSObject.h"

class NSString;

class KNAppSpecificSettingsController : public NSObject {
  BOPBOP_CLASS(KNAppSpecificSettingsController, NSObject)

  static Ref<NSString> kithNetEndpoint() { return nullptr; }
  static Ref<NSString> appEndpoint() { return nullptr; }
  static Ref<NSString> apiKey() { return nullptr; }
  static Ref<NSString> apiSecret() { return nullptr; }
  static Ref<NSString> liveEndpoint() { return nullptr; }
  static Ref<NSString> liveApiKey() { return nullptr; }
  static Ref<NSString> liveApiSecret() { return nullptr; }
  static Ref<NSDictionary> randomOfflineFeaturedInformation() { return nullptr; }

  // The answer of the class operation of that name as the runtime finds it now (the category's
  // when one is registered); nil when the class or the operation is missing.
  static id settingNamed(std::string_view operation);
};
