#pragma once
// For tests of the UI layer: a fresh virtual clock and main run loop, and every shared piece of
// the UI layer (application, accelerometer, fingers, display pass, counters, alerts and sheets) fresh at the
// start and left fresh at the end.

#include "platform/foundation/VirtualTimeScope.h"
#include "platform/ui/UIAccelerometer.h"
#include "platform/ui/UIModalPanel.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDisplayPass.h"
#include "platform/ui/UITouchRouter.h"
#include "platform/ui/UIView.h"

class UITestScope {
 public:
  UITestScope() { reset(); }
  ~UITestScope() { reset(); }

  VirtualTimeScope& time() { return time_; }
  void runFor(NSTimeInterval seconds) { time_.runFor(seconds); }

 private:
  static void reset() {
    touchRouterReset();
    UIModalPanel::removeAllPanels();
    UIAccelerometer::resetSharedAccelerometer();
    UIApplication::resetSharedApplication();
    UIDisplayPass::shared().reset();
    UIDisplayPass::shared().setCompositor(nullptr);
    UIRenderCounters::shared().reset();
    UIView::setAnimationsEnabled(true);
    if (const Ref<UIResponder> responder = UIResponder::firstResponder()) responder->resignFirstResponder();
  }

  VirtualTimeScope time_;
};
