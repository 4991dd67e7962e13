/*
 * Carries one message from a poster to its observers. The parts are set in the constructor and
 * have no setters, so each observer reads the same name, object and userInfo references.
 */
#pragma once
// A named message with an optional sender object and a dictionary of extra information, sent
// through a notification centre.

#include <string>
#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"

class NSNotification : public NSObject {
  BOPBOP_CLASS(NSNotification, NSObject)

  NSNotification(std::string_view name, id object, Ref<NSDictionary> userInfo)
      : name_(makeRef<NSString>(std::string(name))), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

  static Ref<NSNotification> notificationWithNameObject(std::string_view name, const id& object);
  static Ref<NSNotification> notificationWithNameObjectUserInfo(std::string_view name, const id& object,
                                                                const Ref<NSDictionary>& userInfo);

  const Ref<NSString>& name() const { return name_; }
  const id& object() const { return object_; }
  const Ref<NSDictionary>& userInfo() const { return userInfo_; }

 private:
  // The name is stored as its own NSString, so the text passed to the constructor need not outlive
  // it.
  Ref<NSString> name_;
  // May be nil; an observation limited to a particular object then does not match.
  id object_;
  Ref<NSDictionary> userInfo_;
};
