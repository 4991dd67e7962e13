#pragma once
// The display pass: after a change on screen, on a later turn of the main run loop, every
// visible window is laid out, the layers that need display are drawn, and the installed
// compositor shows the result. Passes come at most 60 times a second and only after a change
// (or while an animation runs), so an idle screen schedules nothing and a virtual run ends.

#include <functional>

#include "platform/foundation/NSTimer.h"

class UIDisplayPass {
 public:
  static constexpr NSTimeInterval kMinimumPassInterval = 1.0 / 60.0;

  static UIDisplayPass& shared();

  // A pass on the next turn, no sooner than kMinimumPassInterval after the last one.
  void setNeedsPass();
  bool isPassPending() const;
  // Runs a pass now (a pending one is then not needed).
  void runPass();
  // Forgets the pending pass and the last one (a fresh run loop and clock, between tests).
  void reset();

  // Shows the windows after layout and display; answers whether an animation still runs.
  using Compositor = std::function<bool(NSTimeInterval now)>;
  void setCompositor(Compositor compositor) { compositor_ = std::move(compositor); }

 private:
  Ref<NSTimer> timer_;
  NSTimeInterval lastPass_ = -1;
  bool inPass_ = false;
  Compositor compositor_;
};
