#include "platform/ui/UITouchRouter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/foundation/NSDelayedPerforming.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"

namespace {

// How a touch inside a scroll view reaches its content: held back until the delay passes or the
// finger lifts, given to the content, taken over by the scrolling (the content's touch then
// cancelled), or kept from the content because it stopped moving content.
enum class Hold { none, waiting, delivered, scrolling, stopping };

struct Finger {
  Ref<UITouch> touch;
  Ref<UIScrollView> scroller;
  Hold hold = Hold::none;
};

struct Router {
  std::map<uint64_t, Finger> live;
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
  for (const auto& [number, finger] : router().live) touches.push_back(finger.touch);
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

void deliverAs(const Ref<UITouch>& touch, UITouchPhase phase) {
  const UITouchPhase actual = touch->phase();
  touch->setPhase(phase);
  deliver(touch);
  touch->setPhase(actual);
}

bool viewHoldsFinger(const UIView* view) {
  for (const auto& [number, finger] : router().live) {
    if (finger.touch->view().get() == view) return true;
  }
  return false;
}

// The nearest scroll view holding the view (or the view itself) that scrolls by touch.
Ref<UIScrollView> scrollerOf(const Ref<UIView>& view) {
  for (Ref<UIView> step = view; step; step = step->superview()) {
    if (auto* scroller = dynamic_cast<UIScrollView*>(step.get()); scroller && scroller->isScrollEnabled()) {
      return Ref<UIScrollView>(scroller);
    }
  }
  return nullptr;
}

const Selector kDeliverHeldTouch("deliverHeldTouch");

// The held touch-down reaches the content once the finger has rested long enough.
void holdTouchDown(const Ref<UITouch>& touch) {
  NSDelayedPerforming::performAfterDelay(touch, kDeliverHeldTouch, nullptr, UIScrollView::kContentTouchDelay, [touch] {
    for (auto& [number, finger] : router().live) {
      if (finger.touch != touch || finger.hold != Hold::waiting) continue;
      finger.hold = Hold::delivered;
      deliverAs(touch, UITouchPhaseBegan);
      return;
    }
  });
}

// A move of a touch inside a scroll view.
void moveHeld(Finger& finger) {
  const Ref<UITouch> touch = finger.touch;
  const CGPoint point = touch->locationInView(nullptr);
  const NSTimeInterval time = touch->timestamp();
  UIScrollView& scroller = *finger.scroller;
  const bool undecided = finger.hold == Hold::waiting || finger.hold == Hold::stopping;
  if ((undecided || finger.hold == Hold::delivered) && scroller.passesScrollThreshold(point)) {
    if (finger.hold == Hold::delivered) deliverAs(touch, UITouchPhaseCancelled);
    finger.hold = Hold::scrolling;
    scroller.dragBegan(point, time);
    return;
  }
  if (finger.hold == Hold::waiting && scroller.passesThresholdAcrossScrolling(point)) {
    finger.hold = Hold::delivered;
    deliverAs(touch, UITouchPhaseBegan);
  }
  scroller.dragMoved(point, time);
  if (finger.hold == Hold::delivered) deliver(touch);
}

// The end of a touch inside a scroll view: a quick tap reaches the content whole.
void endHeld(Finger& finger) {
  const Ref<UITouch> touch = finger.touch;
  NSDelayedPerforming::cancelPreviousPerformRequestsWithTarget(touch.get());
  const bool lifted = touch->phase() == UITouchPhaseEnded;
  if (finger.hold == Hold::waiting && lifted) {
    deliverAs(touch, UITouchPhaseBegan);
    deliver(touch);
  } else if (finger.hold == Hold::delivered) {
    deliver(touch);
  }
  finger.scroller->trackingEnded(touch->locationInView(nullptr), touch->timestamp());
}

// A finger's change after it came down.
void advance(Finger& finger) {
  const bool ends = finger.touch->phase() == UITouchPhaseEnded || finger.touch->phase() == UITouchPhaseCancelled;
  if (finger.hold == Hold::none) {
    deliver(finger.touch);
  } else if (ends) {
    endHeld(finger);
  } else {
    moveHeld(finger);
  }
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
  Finger& entry = state.live[finger];
  entry = Finger{touch, scrollerOf(view)};
  if (!entry.scroller) {
    deliver(touch);
    return;
  }
  entry.hold = entry.scroller->isDecelerating() ? Hold::stopping : Hold::waiting;
  entry.scroller->trackingBegan(inWindow, now);
  if (entry.hold == Hold::waiting) holdTouchDown(touch);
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
  Finger entry = found->second;
  const Ref<UITouch>& touch = entry.touch;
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
    advance(entry);
    state.live.erase(finger);
    forgetLiftedTouches();
    return;
  }
  advance(entry);
  if (const auto still = state.live.find(finger); still != state.live.end()) still->second.hold = entry.hold;
}

void touchRouterCancelAll() {
  std::vector<Finger> fingers;
  for (const auto& [number, finger] : router().live) fingers.push_back(finger);
  for (Finger& finger : fingers) {
    finger.touch->setPhase(UITouchPhaseCancelled);
    finger.touch->setTimestamp(Clock::shared()->monotonic());
    advance(finger);
  }
  router().live.clear();
  forgetLiftedTouches();
}

void touchRouterViewWillLeaveWindow(UIView* view) {
  Router& state = router();
  for (auto it = state.live.begin(); it != state.live.end();) {
    Finger finger = it->second;
    // A scrolling finger belongs to its scroll view, not to the row it came down on.
    const Ref<UIView> touched = finger.hold == Hold::scrolling ? finger.scroller : finger.touch->view();
    if (touched && touched->isDescendantOfView(view)) {
      finger.touch->setPhase(UITouchPhaseCancelled);
      finger.touch->setTimestamp(Clock::shared()->monotonic());
      it = state.live.erase(it);
      advance(finger);
    } else {
      ++it;
    }
  }
  forgetLiftedTouches();
}

size_t touchRouterLiveTouchCount() { return router().live.size(); }

void touchRouterReset() { router() = Router(); }
