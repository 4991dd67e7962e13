/*
 * Scrolls content by moving the origin of the view's bounds, under a finger or on a timer. A touch
 * goes through trackingBegan, dragBegan once it has moved far enough, dragMoved, and
 * trackingEnded, which may start a deceleration or a bounce. These and animated scrolling share
 * one timer, and motion_ decides what each step does. Offset changes go through moveContentTo,
 * which tells the delegate. Delegate calls may run any code, so a strong reference is held around
 * them.
 */
#include "platform/ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"

namespace {

// Steps measure the time that really passed, so this sets how smooth the motion is, not how fast.
constexpr NSTimeInterval kStepInterval = 1.0 / 60.0;
// Past an edge a drag moves the content half as far as the finger.
constexpr CGFloat kRubberBandFactor = 0.5f;
// Past an edge a flick slows much faster, then the content returns to the edge.
constexpr double kEdgeDecelerationPerMillisecond = 0.95;
// The share of the distance to the edge that is left after each millisecond: about 0.37 of it
// after 100.
constexpr double kBounceReturnPerMillisecond = 0.99;
// The return gets ever slower and would not reach the edge by itself, so the last half point is
// jumped.
constexpr CGFloat kBounceSnapDistance = 0.5f;
// A finger that rests this long before lifting throws nothing.
constexpr NSTimeInterval kFlickRestLimit = 0.1;
// A flick's speed is the finger's over its moves of about this long before it stopped; events of
// one batch arrive microseconds apart, so a single step's speed means nothing.
constexpr NSTimeInterval kFlickSpeedWindow = 0.05;

// Quick at first, slow at the end: half the time covers 0.75 of the way. It gives exactly 0 at 0
// and 1 at 1.
CGFloat easeOut(CGFloat t) { return 1 - (1 - t) * (1 - t); }

}  // namespace

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) { setClipsToBounds(true); }

UIScrollView::~UIScrollView() {
  // Stops the timer from firing on in the run loop after the view is gone.
  if (timer_) timer_->invalidate();
}

// ---- content and offset ----

void UIScrollView::setContentSize(CGSize size) {
  contentSize_ = size;
  setNeedsLayout();
}

bool UIScrollView::scrollsHorizontally() const { return contentSize_.width > bounds().width(); }

bool UIScrollView::scrollsVertically() const {
  return alwaysBounceVertical_ || contentSize_.height > bounds().height();
}

// Content of 320 × 1000 in a view of 320 × 460 can go to (0, 540). Content smaller than the view
// gives 0, not a negative limit.
CGPoint UIScrollView::maximumOffset() const {
  return {std::max(CGFloat(0), contentSize_.width - bounds().width()),
          std::max(CGFloat(0), contentSize_.height - bounds().height())};
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const {
  const CGPoint low = minimumOffset(), high = maximumOffset();
  return {std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
}

void UIScrollView::moveContentTo(CGPoint offset) {
  // An unchanged offset tells nobody, which also ends the recursion when a delegate sets the same
  // offset from scrollViewDidScroll.
  if (offset == contentOffset()) return;
  CGRect shown = bounds();
  shown.origin = offset;
  setBounds(shown);
  contentOffsetDidChange();
  // The delegate may drop the last other reference to this view while it is being told.
  const Ref<UIScrollView> keep(this);
  if (UIScrollViewDelegate* delegate = scrollDelegate()) delegate->scrollViewDidScroll(this);
}

void UIScrollView::setContentOffset(CGPoint offset) {
  // Otherwise the next timer step would carry the content away from the offset just set. During a
  // drag the next finger move computes the offset from dragOrigin_ again.
  if (!dragging_) stopMotion();
  moveContentTo(offset);
}

void UIScrollView::setContentOffsetAnimated(CGPoint offset, bool animated) {
  if (!animated) {
    setContentOffset(offset);
    return;
  }
  // Starts from wherever the content is now, even in the middle of another motion. The target is
  // not clamped to the edges.
  animationFrom_ = contentOffset();
  animationTo_ = offset;
  animationStart_ = Clock::shared()->monotonic();
  startMotion(Motion::animating);
}

UIScrollViewDelegate* UIScrollView::scrollDelegate() const {
  // Null when the delegate is gone or does not implement the interface, so callers test it each
  // time.
  return dynamic_cast<UIScrollViewDelegate*>(delegate_.lock().get());
}

// ---- dragging ----

void UIScrollView::trackingBegan(CGPoint windowPoint, NSTimeInterval time) {
  tracking_ = true;
  touchStart_ = windowPoint;
  // One sample is there from the start, so the later calls to back() have something to read.
  fingerSamples_.assign(1, {windowPoint, time});
  velocity_ = {};
  // A finger on moving content stops it where it is.
  if (motion_ != Motion::none && motion_ != Motion::bouncing) stopMotion();
}

// An axis counts only if the content can scroll along it, so a sideways move over a purely
// vertical list does not start a drag.
bool UIScrollView::passesScrollThreshold(CGPoint windowPoint) const {
  if (!scrollEnabled_) return false;
  const bool horizontal = scrollsHorizontally() && std::fabs(windowPoint.x - touchStart_.x) >= kScrollThreshold;
  const bool vertical = scrollsVertically() && std::fabs(windowPoint.y - touchStart_.y) >= kScrollThreshold;
  return horizontal || vertical;
}

// The counterpart: true when the finger has gone far enough along an axis that does not scroll.
// With scrolling disabled, both axes count.
bool UIScrollView::passesThresholdAcrossScrolling(CGPoint windowPoint) const {
  const bool scrollsX = scrollEnabled_ && scrollsHorizontally(), scrollsY = scrollEnabled_ && scrollsVertically();
  return (!scrollsX && std::fabs(windowPoint.x - touchStart_.x) >= kScrollThreshold) ||
         (!scrollsY && std::fabs(windowPoint.y - touchStart_.y) >= kScrollThreshold);
}

void UIScrollView::dragBegan(CGPoint windowPoint, NSTimeInterval time) {
  // Must come before the offset is read, so that no timer step moves the content away from the
  // drag's origin.
  stopMotion();
  dragging_ = true;
  dragOrigin_ = contentOffset();
  // The content follows from where the finger came down, so a drag of 100 moves it 100.
  dragFingerOrigin_ = touchStart_;
  const Ref<UIScrollView> keep(this);
  if (UIScrollViewDelegate* delegate = scrollDelegate()) delegate->scrollViewWillBeginDragging(this);
  // Applies the distance covered so far at once, after the delegate has heard that dragging
  // begins.
  dragMoved(windowPoint, time);
}

void UIScrollView::dragMoved(CGPoint windowPoint, NSTimeInterval time) {
  // Recorded before the test for dragging, so moves made before the drag began also count towards
  // the flick's speed.
  recordFingerAt(windowPoint, time);
  if (!dragging_) return;
  // Finger and offset run in opposite directions. With a maximum of 540 and an origin of 500, a
  // finger moving up 100 wants 600; that is 60 past the edge, and the rubber band shows 570.
  // Without bouncing it stays at 540.
  CGPoint wanted{scrollsHorizontally() ? dragOrigin_.x - (windowPoint.x - dragFingerOrigin_.x) : dragOrigin_.x,
                 scrollsVertically() ? dragOrigin_.y - (windowPoint.y - dragFingerOrigin_.y) : dragOrigin_.y};
  const CGPoint inside = clampedOffset(wanted);
  if (bounces_) {
    wanted.x = inside.x + (wanted.x - inside.x) * kRubberBandFactor;
    wanted.y = inside.y + (wanted.y - inside.y) * kRubberBandFactor;
  } else {
    wanted = inside;
  }
  moveContentTo(wanted);
}

void UIScrollView::trackingEnded(CGPoint windowPoint, NSTimeInterval time) {
  tracking_ = false;
  if (!dragging_) return;
  // Takes in the last position while dragging_ is still true, or dragMoved would not move the
  // content.
  dragMoved(windowPoint, time);
  dragging_ = false;
  // Samples are added only when the finger moves, so the newest one's time is when it came to
  // rest. Moved last at 1.00 s and lifted at 1.15 s, it rested 0.15 s and throws nothing.
  velocity_ = time - fingerSamples_.back().time > kFlickRestLimit ? CGPoint{} : fingerVelocity();
  if (!scrollsHorizontally()) velocity_.x = 0;
  if (!scrollsVertically()) velocity_.y = 0;
  const bool flicked = std::hypot(velocity_.x, velocity_.y) >= kMinimumVelocity;
  // The delegate hears true for a bounce as well as a flick, since in both cases the content goes
  // on moving.
  const bool decelerates = flicked || outsideEdges();
  const Ref<UIScrollView> keep(this);
  if (UIScrollViewDelegate* delegate = scrollDelegate()) delegate->scrollViewDidEndDraggingWillDecelerate(this, decelerates);
  if (flicked) {
    startMotion(Motion::decelerating);
  } else if (outsideEdges()) {
    startMotion(Motion::bouncing);
  }
}

void UIScrollView::recordFingerAt(CGPoint windowPoint, NSTimeInterval time) {
  // A repeated position must not refresh the time, or a resting finger would look as if it had
  // just moved.
  if (windowPoint == fingerSamples_.back().point) return;
  fingerSamples_.push_back({windowPoint, time});
  // Keep the window's samples and the one just before them.
  const auto firstInWindow = std::find_if(fingerSamples_.begin(), fingerSamples_.end(),
                                          [&](const FingerSample& sample) { return sample.time >= time - kFlickSpeedWindow; });
  // With samples at 0, 0.01, 0.04 and 0.07 s, the window starts at 0.02, so 0.04 is the first
  // inside; only 0 is erased and 0.01 stays as the one before.
  if (firstInWindow - fingerSamples_.begin() > 1) fingerSamples_.erase(fingerSamples_.begin(), firstInWindow - 1);
}

// Points per millisecond over the window's samples. The oldest kept one, from before the window,
// counts only when the window holds no earlier instant than the newest.
CGPoint UIScrollView::fingerVelocity() const {
  const FingerSample& newest = fingerSamples_.back();
  auto from = fingerSamples_.begin();
  // With 0.01, 0.04 and 0.07 s kept, the speed is taken from 0.04 on. Had the second sample the
  // same time as the newest, no time would lie between them, so the older one is used.
  if (fingerSamples_.size() > 2 && from->time < newest.time - kFlickSpeedWindow && from[1].time < newest.time) ++from;
  const double milliseconds = (newest.time - from->time) * 1000;
  if (milliseconds <= 0) return {};
  // Old minus new gives the offset's velocity, not the finger's: a finger going up from 300 to 270
  // in 30 ms gives +1.
  return {CGFloat((from->point.x - newest.point.x) / milliseconds), CGFloat((from->point.y - newest.point.y) / milliseconds)};
}

// ---- motion on the clock ----

void UIScrollView::startMotion(Motion motion) {
  motion_ = motion;
  // The first step then counts only the time since this start, not since some earlier motion.
  lastStep_ = Clock::shared()->monotonic();
  // A running timer is kept, and just the kind of motion changes.
  if (timer_) return;
  // A strong reference in the block would let the timer keep the view alive, and its destructor
  // could never stop the timer.
  const Weak<UIScrollView> weak(this);
  timer_ = NSTimer::timerWithTimeIntervalRepeatsBlock(kStepInterval, true, [weak](NSTimer*) {
    if (const Ref<UIScrollView> view = weak.lock()) view->step();
  });
  // The common modes keep the steps coming while the run loop is in another of those modes, such
  // as tracking.
  NSRunLoop::mainRunLoop()->addTimerForMode(timer_, NSRunLoopCommonModes);
}

// Tells the delegate nothing; steps that reach their natural end do that themselves afterwards.
void UIScrollView::stopMotion() {
  motion_ = Motion::none;
  if (!timer_) return;
  timer_->invalidate();
  timer_ = nullptr;
}

void UIScrollView::step() {
  // Stopping the timer or calling the delegate inside a step could otherwise release the view
  // while its code still runs.
  const Ref<UIScrollView> keep(this);
  const NSTimeInterval now = Clock::shared()->monotonic();
  const double milliseconds = (now - lastStep_) * 1000;
  lastStep_ = now;
  switch (motion_) {
    case Motion::decelerating: stepDeceleration(milliseconds); break;
    case Motion::bouncing: stepBounce(milliseconds); break;
    case Motion::animating: stepAnimation(now); break;
    case Motion::none: stopMotion(); break;
  }
}

void UIScrollView::stepDeceleration(double milliseconds) {
  // Velocity falls by a factor per millisecond; the distance is its integral over the step.
  const double rate = outsideEdges() ? kEdgeDecelerationPerMillisecond : kDecelerationPerMillisecond;
  const double decay = std::pow(rate, milliseconds);
  // Both parts are negative, so the result is a positive time at the starting speed. Past an edge,
  // 16 ms give a decay of 0.44 and about 10.9 ms, so a speed of 1 moves 10.9 points.
  const double travelled = (decay - 1) / std::log(rate);
  CGPoint offset = contentOffset();
  offset.x += CGFloat(velocity_.x * travelled);
  offset.y += CGFloat(velocity_.y * travelled);
  velocity_ = {CGFloat(velocity_.x * decay), CGFloat(velocity_.y * decay)};
  if (!bounces_) {
    const CGPoint inside = clampedOffset(offset);
    // Only the axis that hit its edge stops; the other goes on.
    if (inside.x != offset.x) velocity_.x = 0;
    if (inside.y != offset.y) velocity_.y = 0;
    offset = inside;
  }
  moveContentTo(offset);
  if (std::hypot(velocity_.x, velocity_.y) >= kMinimumVelocity) return;
  velocity_ = {};
  if (outsideEdges()) {
    // The timer runs on, and the delegate hears of the end only after the bounce.
    motion_ = Motion::bouncing;
    return;
  }
  // Stopped before the delegate is told, so that a new motion it starts is not cancelled here.
  stopMotion();
  if (UIScrollViewDelegate* delegate = scrollDelegate()) delegate->scrollViewDidEndDecelerating(this);
}

void UIScrollView::stepBounce(double milliseconds) {
  const CGPoint edge = clampedOffset(contentOffset());
  // The power makes the return depend on time and not on the number of steps: 30 points past the
  // edge become about 25.5 after 16 ms.
  const CGFloat keep = CGFloat(std::pow(kBounceReturnPerMillisecond, milliseconds));
  CGPoint offset{edge.x + (contentOffset().x - edge.x) * keep, edge.y + (contentOffset().y - edge.y) * keep};
  const bool arrived = std::fabs(offset.x - edge.x) < kBounceSnapDistance && std::fabs(offset.y - edge.y) < kBounceSnapDistance;
  moveContentTo(arrived ? edge : offset);
  if (!arrived) return;
  stopMotion();
  if (UIScrollViewDelegate* delegate = scrollDelegate()) delegate->scrollViewDidEndDecelerating(this);
}

void UIScrollView::stepAnimation(NSTimeInterval now) {
  // Capped at 1, so a late step lands on the target and not beyond it.
  const CGFloat t = CGFloat(std::min(1.0, (now - animationStart_) / kScrollAnimationDuration));
  const CGFloat eased = easeOut(t);
  moveContentTo({animationFrom_.x + (animationTo_.x - animationFrom_.x) * eased,
                 animationFrom_.y + (animationTo_.y - animationFrom_.y) * eased});
  if (t < 1) return;
  stopMotion();
  if (UIScrollViewDelegate* delegate = scrollDelegate()) delegate->scrollViewDidEndScrollingAnimation(this);
}

BOPBOP_REGISTER(UIScrollView) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UIScrollView>(frame); });
  cls.method<&UIScrollView::setContentOffsetAnimated>("setContentOffset:animated:");
  cls.property<&UIScrollView::isScrollEnabled, &UIScrollView::setScrollEnabled>("scrollEnabled", {.getter = "isScrollEnabled"});
  cls.property<&UIScrollView::bounces, &UIScrollView::setBounces>("bounces");
  cls.property<&UIScrollView::alwaysBounceVertical, &UIScrollView::setAlwaysBounceVertical>("alwaysBounceVertical");
  // The view does not own its delegate; delegate_ is locked at each use.
  cls.property<&UIScrollView::delegate, &UIScrollView::setDelegate>("delegate", {.storage = PropertyStorage::Assign});
  cls.method<&UIScrollView::isDragging>("isDragging");
  cls.method<&UIScrollView::isDecelerating>("isDecelerating");
}
