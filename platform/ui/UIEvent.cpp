/*
 * Answers queries about a touch event by building a new set from its stored list on each call, so
 * a set handed out earlier keeps its members when the router sets new touches.
 */
#include "platform/ui/UIEvent.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIWindow.h"

Ref<NSSet> UIEvent::allTouches() const { return makeRef<NSSet>(std::vector<id>(touches_.begin(), touches_.end())); }

Ref<NSSet> UIEvent::touchesForView(const UIView* view) const {
  std::vector<id> found;
  for (const Ref<UITouch>& touch : touches_) {
    // Compares by identity, so a null view picks the touches that have none.
    if (touch->view().get() == view) found.push_back(touch);
  }
  return makeRef<NSSet>(found);
}

Ref<NSSet> UIEvent::touchesForWindow(const UIWindow* window) const {
  std::vector<id> found;
  for (const Ref<UITouch>& touch : touches_) {
    if (touch->window().get() == window) found.push_back(touch);
  }
  return makeRef<NSSet>(found);
}

BOPBOP_REGISTER(UIEvent) {
  cls.property<&UIEvent::timestamp>("timestamp");
  cls.method<&UIEvent::allTouches>("allTouches");
  cls.method<&UIEvent::touchesForView>("touchesForView:");
}
