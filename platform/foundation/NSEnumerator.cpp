/*
 * Hands out an array's objects one by one, or the remainder at once, through a single position
 * that both calls advance.
 */
#include "platform/foundation/NSEnumerator.h"

#include "platform/foundation/NSArray.h"
#include "platform/runtime/ClassBuilder.h"

NSEnumerator::NSEnumerator(Ref<NSArray> objects) : objects_(std::move(objects)) {}

id NSEnumerator::nextObject() {
  if (!objects_ || next_ >= objects_->count()) return nullptr;
  return objects_->objectAtIndex(next_++);
}

Ref<NSArray> NSEnumerator::allObjects() {
  if (!objects_ || next_ >= objects_->count()) return NSArray::array();
  // After two nextObject calls on five objects, this takes the range from 2 with length 3.
  auto rest = objects_->subarrayWithRange(NSMakeRange(next_, objects_->count() - next_));
  next_ = objects_->count();
  return rest;
}

BOPBOP_REGISTER(NSEnumerator) {
  cls.method<&NSEnumerator::nextObject>("nextObject");
  cls.method<&NSEnumerator::allObjects>("allObjects");
}
