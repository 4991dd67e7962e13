/*
 * Creates notifications and exposes their three readers to the runtime by selector.
 */
#include "platform/foundation/NSNotification.h"

#include "platform/runtime/ClassBuilder.h"

Ref<NSNotification> NSNotification::notificationWithNameObject(std::string_view name, const id& object) {
  // Without extra information userInfo() is nil, not an empty dictionary, so receivers must check
  // it before use.
  return makeRef<NSNotification>(name, object, nullptr);
}

Ref<NSNotification> NSNotification::notificationWithNameObjectUserInfo(std::string_view name, const id& object,
                                                                      const Ref<NSDictionary>& userInfo) {
  return makeRef<NSNotification>(name, object, userInfo);
}

BOPBOP_REGISTER(NSNotification) {
  cls.method<&NSNotification::name>("name");
  cls.method<&NSNotification::object>("object");
  cls.method<&NSNotification::userInfo>("userInfo");
}
