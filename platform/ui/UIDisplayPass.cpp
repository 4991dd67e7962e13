/*
 * Gathers requests for drawing into single passes timed on the main run loop. A pass lays out the
 * visible windows, displays their layers, then calls the compositor, and asks for another pass
 * while something is animating.
 */
#include "platform/ui/UIDisplayPass.h"

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIWindow.h"

namespace {

void displayTree(UIView* view) {
  if (view->isHidden()) return;
  view->layer()->displayIfNeeded();
  // Iterates over a copy, since displaying a view may change its parent's subviews.
  for (const Ref<UIView>& subview : std::vector<Ref<UIView>>(view->subviews())) displayTree(subview.get());
}

// Looks for an animation in the tree that ends after now; used only when there is no compositor to
// tell.
bool animatesTree(const UIView* view, NSTimeInterval now) {
  for (const LayerAnimation& animation : view->layer()->animations()) {
    if (now < animation.end()) return true;
  }
  for (const Ref<UIView>& subview : view->subviews()) {
    if (animatesTree(subview.get(), now)) return true;
  }
  return false;
}

}  // namespace

UIDisplayPass& UIDisplayPass::shared() {
  static UIDisplayPass pass;
  return pass;
}

bool UIDisplayPass::isPassPending() const { return timer_ && timer_->isValid(); }

void UIDisplayPass::setNeedsPass() {
  if (inPass_ || isPassPending()) return;
  const NSTimeInterval now = Clock::shared()->monotonic();
  if (lastPass_ > now) lastPass_ = -1;  // a fresh clock
  // Waits for what is left of the minimum interval: nothing before the first pass or once the
  // interval has gone by.
  const NSTimeInterval delay = lastPass_ < 0 ? 0 : std::max(0.0, lastPass_ + kMinimumPassInterval - now);
  timer_ = NSTimer::timerWithTimeIntervalRepeatsBlock(delay, false, [this](NSTimer*) {
    timer_ = nullptr;  // firing: it ends by itself
    runPass();
  });
  NSRunLoop::mainRunLoop()->addTimerForMode(timer_, NSRunLoopCommonModes);
}

void UIDisplayPass::reset() {
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  lastPass_ = -1;
  inPass_ = false;
}

void UIDisplayPass::runPass() {
  // A direct call also covers the pass still waiting on the timer.
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  ++UIRenderCounters::shared().passes;
  // What layout and display change is shown by this very pass.
  inPass_ = true;
  const std::vector<Ref<UIWindow>> windows = UIWindow::visibleWindows();
  for (const Ref<UIWindow>& window : windows) window->layoutIfNeeded();
  for (const Ref<UIWindow>& window : windows) displayTree(window.get());
  const NSTimeInterval now = Clock::shared()->monotonic();
  lastPass_ = now;
  bool animating = false;
  if (compositor_) {
    animating = compositor_(now);
  } else {
    for (const Ref<UIWindow>& window : windows) animating = animating || animatesTree(window.get(), now);
  }
  inPass_ = false;
  // Must follow the clearing of inPass_, or setNeedsPass would return at once and the animation
  // would stall.
  if (animating) setNeedsPass();
}
