#include "platform/ui/UITouchRouter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/ui/UIEvent.h"
#include "platform/ui/UIWindow.h"

namespace {

struct Router {
  std::map<uint64_t, Ref<UITouch>> live;
  Ref<UIEvent> event = makeRef<UIEvent>();
  bool hasLift = false;
  CGPoint lastLiftPoint;
  NSTimeInterval lastLiftTime = 0;
  NSUInteger lastLiftTapCount = 0;
};

Router& router() {
  static Router state;  // main thread only
  return state;
}

// The view a finger coming down at the point touches, or nil.
Ref<UIView> hitView(CGPoint screenPoint, Ref<UIWindow>& window) {
  const std::vector<Ref<UIWindow>> windows = UIWindow::visibleWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    const Ref<UIWindow>& candidate = *it;
    const CGPoint inWindow = candidate->layer()->transformToSuperlayer().inverted().apply(screenPoint);
    if (!candidate->pointInsideWithEvent(inWindow, nullptr)) continue;
    if (!candidate->isUserInteractionEnabled()) return nullptr;  // blocks the windows below
    if (Ref<UIView> hit = candidate->hitTestWithEvent(inWindow, router().event.get())) {
      window = candidate;
      return hit;
    }
  }
  return nullptr;
}

std::vector<Ref<UITouch>> liveTouches() {
  std::vector<Ref<UITouch>> touches;
  for (const auto& [finger, touch] : router().live) touches.push_back(touch);
  return touches;
}

void deliver(const Ref<UITouch>& touch) {
  const Ref<UIView> view = touch->view();
  if (!view) return;
  Router& state = router();
  state.event->setTouches(liveTouches(), touch->timestamp());
  const Ref<NSSet> touches = NSSet::setWithObjects({touch});
  switch (touch->phase()) {
    case UITouchPhaseBegan: view->touchesBeganWithEvent(touches.get(), state.event.get()); break;
    case UITouchPhaseMoved:
    case UITouchPhaseStationary: view->touchesMovedWithEvent(touches.get(), state.event.get()); break;
    case UITouchPhaseEnded: view->touchesEndedWithEvent(touches.get(), state.event.get()); break;
    case UITouchPhaseCancelled: view->touchesCancelledWithEvent(touches.get(), state.event.get()); break;
  }
}

// The shared event holds the fingers still down, never one that has lifted: a lifted touch would
// keep its view, and all the view holds, alive until some later finger came down.
void forgetLiftedTouches() { router().event->setTouches(liveTouches(), router().event->timestamp()); }

bool viewHoldsFinger(const UIView* view) {
  for (const auto& [finger, touch] : router().live) {
    if (touch->view().get() == view) return true;
  }
  return false;
}

void begin(uint64_t finger, CGPoint screenPoint, NSTimeInterval now) {
  Router& state = router();
  Ref<UIWindow> window;
  const Ref<UIView> view = hitView(screenPoint, window);
  if (!view || (!view->isMultipleTouchEnabled() && viewHoldsFinger(view.get()))) return;
  const CGPoint inWindow = window->layer()->transformToSuperlayer().inverted().apply(screenPoint);
  auto touch = makeRef<UITouch>();
  touch->setView(view);
  touch->setWindow(window);
  touch->placeAt(inWindow);
  touch->setTimestamp(now);
  touch->setPhase(UITouchPhaseBegan);
  const bool repeats = state.hasLift && now - state.lastLiftTime <= kDoubleTapInterval &&
                       std::hypot(inWindow.x - state.lastLiftPoint.x, inWindow.y - state.lastLiftPoint.y) <=
                           kDoubleTapDistance;
  touch->setTapCount(repeats ? state.lastLiftTapCount + 1 : 1);
  state.live[finger] = touch;
  deliver(touch);
}

}  // namespace

void touchRouterFinger(uint64_t finger, UITouchPhase phase, CGPoint screenPoint) {
  Router& state = router();
  const NSTimeInterval now = Clock::shared()->monotonic();
  if (phase == UITouchPhaseBegan) {
    if (state.live.count(finger)) touchRouterFinger(finger, UITouchPhaseCancelled, screenPoint);  // a lost lift
    begin(finger, screenPoint, now);
    return;
  }
  const auto found = state.live.find(finger);
  if (found == state.live.end()) return;
  const Ref<UITouch> touch = found->second;
  const Ref<UIWindow> window = touch->window();
  touch->moveTo(window ? window->layer()->transformToSuperlayer().inverted().apply(screenPoint) : screenPoint);
  touch->setTimestamp(now);
  touch->setPhase(phase);
  if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled) {
    if (phase == UITouchPhaseEnded) {
      state.hasLift = true;
      state.lastLiftPoint = touch->locationInView(nullptr);
      state.lastLiftTime = now;
      state.lastLiftTapCount = touch->tapCount();
    }
    deliver(touch);
    state.live.erase(finger);
    forgetLiftedTouches();
    return;
  }
  deliver(touch);
}

void touchRouterCancelAll() {
  for (const Ref<UITouch>& touch : liveTouches()) {
    touch->setPhase(UITouchPhaseCancelled);
    touch->setTimestamp(Clock::shared()->monotonic());
    deliver(touch);
  }
  router().live.clear();
  forgetLiftedTouches();
}

void touchRouterViewWillLeaveWindow(UIView* view) {
  Router& state = router();
  for (auto it = state.live.begin(); it != state.live.end();) {
    const Ref<UITouch> touch = it->second;
    const Ref<UIView> touched = touch->view();
    if (touched && touched->isDescendantOfView(view)) {
      touch->setPhase(UITouchPhaseCancelled);
      touch->setTimestamp(Clock::shared()->monotonic());
      deliver(touch);
      it = state.live.erase(it);
    } else {
      ++it;
    }
  }
  forgetLiftedTouches();
}

size_t touchRouterLiveTouchCount() { return router().live.size(); }

void touchRouterReset() { router() = Router(); }
