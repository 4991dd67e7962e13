/*
 * Keeps the application's delegate in one weak slot, so a delegate that has been destroyed reads
 * as nil.
 */
#include "gameplay/BBHGameApplicationDelegate.h"

#include "platform/runtime/NSObject.h"

namespace {

Weak<NSObject>& shared() {
  static Weak<NSObject> delegate;
  return delegate;
}

}  // namespace

id BBHGameApplicationDelegate::sharedDelegate() { return shared().lock(); }

void BBHGameApplicationDelegate::setSharedDelegate(const id& delegate) { shared() = delegate; }
