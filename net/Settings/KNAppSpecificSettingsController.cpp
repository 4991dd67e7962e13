/*
 * Finds a setting by class and selector name at run time instead of calling the static method, so
 * that whichever operation is registered under the selector answers. The registration at the end
 * makes the base operations findable this way.
 */
#include "net/Settings/KNAppSpecificSettingsController.h"

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassBuilder.h"

id KNAppSpecificSettingsController::settingNamed(std::string_view operation) {
  Class* settings = NSClassFromString("KNAppSpecificSettingsController");
  Selector selector(operation);
  // The call below passes no arguments, so a selector such as "takes:" is turned away before the
  // class is asked.
  if (!settings || selector.argumentCount() != 0 || !settings->respondsToSelector(selector)) return nullptr;
  return settings->performSelector(selector);
}

BOPBOP_REGISTER(KNAppSpecificSettingsController) {
  using Self = KNAppSpecificSettingsController;
  cls.classMethod<&Self::kithNetEndpoint>("kithNetEndpoint");
  cls.classMethod<&Self::appEndpoint>("appEndpoint");
  cls.classMethod<&Self::apiKey>("apiKey");
  cls.classMethod<&Self::apiSecret>("apiSecret");
  cls.classMethod<&Self::liveEndpoint>("liveEndpoint");
  cls.classMethod<&Self::liveApiKey>("liveApiKey");
  cls.classMethod<&Self::liveApiSecret>("liveApiSecret");
  cls.classMethod<&Self::randomOfflineFeaturedInformation>("randomOfflineFeaturedInformation");
}
