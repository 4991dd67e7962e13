/*
 * Adds class methods to the settings controller that answer endpoint, key and secret requests from
 * the service settings, and builds the featured entry used offline. The methods are registered
 * while this unit's constants are initialised, so nothing here has to be called first.
 */
#include "app/shell/KNAppSpecificSettingsController+BopBopHavocII.h"

#include "net/Settings/KNAppSpecificSettingsController.h"
#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"

namespace BopBopHavocII {

Ref<NSDictionary> randomOfflineFeaturedInformation() {
  auto longName = castRef<NSString>(NSBundle::mainBundle()->objectForInfoDictionaryKey("kBBHLongAppName"));
  // A missing bundle name is replaced, so the dictionary gets a string and not null.
  const auto button = NSDictionary::dictionaryWithEntries(
      {{"title_top", ""}, {"title_middle", longName ? longName : ""_ns}, {"title_bottom", ""}});
  return NSDictionary::dictionaryWithEntries({{"featuredButton", button}});
}

}  // namespace BopBopHavocII

namespace {

Ref<NSString> setting(const char* key) { return ServiceSettings::stringForKey(key); }

// The constant exists for the side effect of its initialiser; its value is not read.
[[maybe_unused]] const bool registered = [] {
  // Each lambda looks its setting up when called, not at registration.
  ClassBuilder<KNAppSpecificSettingsController>::category()
      .classMethod("kithNetEndpoint", [] { return setting("appEndpoint"); })
      .classMethod("appEndpoint", [] { return setting("appEndpoint"); })
      .classMethod("apiKey", [] { return setting("apiKey"); })
      .classMethod("apiSecret", [] { return setting("apiSecret"); })
      .classMethod("liveEndpoint", [] { return setting("liveEndpoint"); })
      .classMethod("liveApiKey", [] { return setting("apiKey"); })
      .classMethod("liveApiSecret", [] { return setting("apiSecret"); })
      .classMethod("randomOfflineFeaturedInformation", [] { return BopBopHavocII::randomOfflineFeaturedInformation(); });
  return true;
}();

}  // namespace
