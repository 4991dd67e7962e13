#pragma once
// The device screen: 320 × 480 points, the application's frame below a 20-point status bar.

#include "platform/graphics/CGGeometry.h"
#include "platform/runtime/NSObject.h"

class UIScreen : public NSObject {
  BOPBOP_CLASS(UIScreen, NSObject)

  static Ref<UIScreen> mainScreen();

  CGRect bounds() const noexcept { return CGRectMake(0, 0, 320, 480); }
  CGRect applicationFrame() const noexcept { return CGRectMake(0, 20, 320, 460); }
};
