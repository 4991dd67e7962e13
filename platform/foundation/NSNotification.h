#pragma once
// A named message with an optional sender object and extra information, sent through a
// notification centre.

#include <string>

#include "platform/runtime/NSObject.h"

class NSNotification : public NSObject {
 public:
  NSNotification(std::string name, id object, id userInfo)
      : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

  static Ref<NSNotification> notificationWithNameObject(std::string name, id object) {
    return makeRef<NSNotification>(std::move(name), std::move(object), nullptr);
  }
  static Ref<NSNotification> notificationWithNameObjectUserInfo(std::string name, id object, id userInfo) {
    return makeRef<NSNotification>(std::move(name), std::move(object), std::move(userInfo));
  }

  const std::string& name() const { return name_; }
  const id& object() const { return object_; }
  const id& userInfo() const { return userInfo_; }

 private:
  std::string name_;
  id object_;
  id userInfo_;
};
