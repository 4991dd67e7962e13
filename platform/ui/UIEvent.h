#pragma once
// A touch event: every finger now on the screen, the changed ones among them marked by phase.

#include <vector>

#include "platform/foundation/NSSet.h"
#include "platform/ui/UITouch.h"

class UIEvent : public NSObject {
  BOPBOP_CLASS(UIEvent, NSObject)

  UIEvent() = default;

  NSTimeInterval timestamp() const noexcept { return timestamp_; }
  Ref<NSSet> allTouches() const;
  Ref<NSSet> touchesForView(const UIView* view) const;
  Ref<NSSet> touchesForWindow(const UIWindow* window) const;

  // ---- set by the touch router ----
  void setTouches(std::vector<Ref<UITouch>> touches, NSTimeInterval timestamp) {
    touches_ = std::move(touches);
    timestamp_ = timestamp;
  }

 private:
  std::vector<Ref<UITouch>> touches_;
  NSTimeInterval timestamp_ = 0;
};
