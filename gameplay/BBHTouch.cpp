#include "gameplay/BBHTouch.h"

#include "platform/runtime/ClassBuilder.h"

BOPBOP_REGISTER(BBHTouch) {
  cls.property<&BBHTouch::pos, &BBHTouch::setPos>("pos");
  cls.property<&BBHTouch::timeStarted>("timeStarted");
  cls.property<&BBHTouch::isLocked>("isLocked");
}
