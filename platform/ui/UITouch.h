#pragma once
// One finger on the screen, from the moment it comes down until it lifts or is cancelled. The
// same object stands for the finger all along; it keeps the view it first touched.

#include <cstdint>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FoundationTypes.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/runtime/NSObject.h"

class UIView;
class UIWindow;

enum UITouchPhase : int32_t {
  UITouchPhaseBegan = 0,
  UITouchPhaseMoved = 1,
  UITouchPhaseStationary = 2,
  UITouchPhaseEnded = 3,
  UITouchPhaseCancelled = 4,
};

class UITouch : public NSObject {
  BOPBOP_CLASS(UITouch, NSObject)

  // Out of line: the view and window it keeps are only declared here.
  UITouch();
  ~UITouch() override;

  NSTimeInterval timestamp() const noexcept { return timestamp_; }
  UITouchPhase phase() const noexcept { return phase_; }
  NSUInteger tapCount() const noexcept { return tapCount_; }
  Ref<UIView> view() const;
  Ref<UIWindow> window() const;
  // In the view's coordinates; nil gives the window's.
  CGPoint locationInView(const UIView* view) const;
  CGPoint previousLocationInView(const UIView* view) const;

  // ---- set by the touch router ----
  void setView(const Ref<UIView>& view);
  void setWindow(const Ref<UIWindow>& window);
  void setPhase(UITouchPhase phase) noexcept { phase_ = phase; }
  void setTimestamp(NSTimeInterval timestamp) noexcept { timestamp_ = timestamp; }
  void setTapCount(NSUInteger count) noexcept { tapCount_ = count; }
  // A new place in window coordinates; the old one becomes the previous location.
  void moveTo(CGPoint windowPoint) noexcept {
    previous_ = location_;
    location_ = windowPoint;
  }
  void placeAt(CGPoint windowPoint) noexcept { previous_ = location_ = windowPoint; }

 private:
  CGPoint inView(CGPoint windowPoint, const UIView* view) const;

  NSTimeInterval timestamp_ = 0;
  UITouchPhase phase_ = UITouchPhaseBegan;
  NSUInteger tapCount_ = 1;
  Ref<UIView> view_;  // kept, as the platform keeps it, until the touch ends
  Ref<UIWindow> window_;
  CGPoint location_;
  CGPoint previous_;
};
