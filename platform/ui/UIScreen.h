#pragma once
// The device screen: 320 × 480 points; the application's frame lies below the 20-point status
// bar, or fills the screen while the status bar is hidden.

#include "platform/graphics/CGGeometry.h"
#include "platform/runtime/NSObject.h"

class UIScreen : public NSObject {
  BOPBOP_CLASS(UIScreen, NSObject)

  static Ref<UIScreen> mainScreen();

  CGRect bounds() const noexcept { return CGRectMake(0, 0, 320, 480); }
  CGRect applicationFrame() const;
};
