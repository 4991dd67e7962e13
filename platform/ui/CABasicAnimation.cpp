/*
 * Makes a key path animation and registers both animation classes with the runtime, binding their
 * accessors to string names. The object only carries settings: nothing runs until a layer's
 * addAnimationForKey reads them.
 */
#include "platform/ui/CABasicAnimation.h"

#include "platform/runtime/ClassBuilder.h"

Ref<CABasicAnimation> CABasicAnimation::animationWithKeyPath(const Ref<NSString>& keyPath) {
  auto animation = makeRef<CABasicAnimation>();
  // A nil key path leaves the string empty, which CALayer::addAnimationForKey rejects with a log
  // line, since it accepts only "opacity" and "contents".
  if (keyPath) animation->setKeyPath(keyPath->UTF8String());
  return animation;
}

BOPBOP_REGISTER(CAAnimation) {
  cls.classMethod<&CAAnimation::animation>("animation");
  cls.property<&CAAnimation::duration, &CAAnimation::setDuration>("duration");
  // Retain storage matches the strong id field behind the accessors, as for fromValue and toValue
  // below.
  cls.property<&CAAnimation::delegate, &CAAnimation::setDelegate>("delegate", {.storage = PropertyStorage::Retain});
  cls.property<&CAAnimation::isRemovedOnCompletion, &CAAnimation::setRemovedOnCompletion>(
      "removedOnCompletion", {.getter = "isRemovedOnCompletion"});
}

BOPBOP_REGISTER(CABasicAnimation) {
  cls.classMethod<&CABasicAnimation::animationWithKeyPath>("animationWithKeyPath:");
  cls.property<&CABasicAnimation::fromValue, &CABasicAnimation::setFromValue>("fromValue",
                                                                              {.storage = PropertyStorage::Retain});
  cls.property<&CABasicAnimation::toValue, &CABasicAnimation::setToValue>("toValue",
                                                                          {.storage = PropertyStorage::Retain});
}
