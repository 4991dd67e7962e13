#pragma once
// A view whose bounds origin (the content offset) moves over a larger content. A finger dragged
// over it moves the content directly; a flick goes on decelerating (velocity × 0.998 per
// millisecond) and an edge passed rubber-bands back. Only program scrolls animate through
// setContentOffsetAnimated. Motion runs on a timer of the main run loop, so it follows the clock.
//
// Sections: content and offset; dragging (fed by the touch router); motion on the clock.
//
// The touch router holds a touch that lands inside a scroll view (see UITouchRouter.h): the
// content hears it only after kContentTouchDelay or at a quick tap's lift, and not at all once
// it has moved kScrollThreshold along a scrollable axis.

#include <vector>

#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIView.h"

class UIScrollView;

// What a scroll view's delegate hears; the delegate object implements it.
class UIScrollViewDelegate {
 public:
  virtual ~UIScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(UIScrollView*) {}
  virtual void scrollViewWillBeginDragging(UIScrollView*) {}
  virtual void scrollViewDidEndDraggingWillDecelerate(UIScrollView*, bool) {}
  virtual void scrollViewDidEndDecelerating(UIScrollView*) {}
  virtual void scrollViewDidEndScrollingAnimation(UIScrollView*) {}
};

class UIScrollView : public UIView {
  BOPBOP_CLASS(UIScrollView, UIView)

  static constexpr CGFloat kScrollThreshold = 10;
  static constexpr NSTimeInterval kContentTouchDelay = 0.15;
  static constexpr double kDecelerationPerMillisecond = 0.998;
  // Below this speed (points per millisecond) a deceleration ends.
  static constexpr double kMinimumVelocity = 0.01;
  static constexpr NSTimeInterval kScrollAnimationDuration = 0.3;

  UIScrollView() : UIScrollView(CGRect{}) {}
  explicit UIScrollView(CGRect frame);
  ~UIScrollView() override;

  // ---- content and offset ----
  CGSize contentSize() const noexcept { return contentSize_; }
  void setContentSize(CGSize size);
  CGPoint contentOffset() const { return bounds().origin; }
  // Moves at once; stops any motion that is not a drag.
  void setContentOffset(CGPoint offset);
  virtual void setContentOffsetAnimated(CGPoint offset, bool animated);
  bool isScrollEnabled() const noexcept { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) noexcept { scrollEnabled_ = enabled; }
  bool bounces() const noexcept { return bounces_; }
  void setBounces(bool bounces) noexcept { bounces_ = bounces; }
  bool alwaysBounceVertical() const noexcept { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool bounce) noexcept { alwaysBounceVertical_ = bounce; }
  bool scrollsHorizontally() const;
  bool scrollsVertically() const;
  // Weak: an object implementing UIScrollViewDelegate, or anything else (then told nothing).
  id delegate() const { return delegate_.lock(); }
  virtual void setDelegate(const id& delegate) { delegate_ = delegate; }

  bool isTracking() const noexcept { return tracking_; }
  bool isDragging() const noexcept { return dragging_; }
  bool isDecelerating() const noexcept { return motion_ == Motion::decelerating; }

  // ---- dragging (the touch router's calls; points in window coordinates) ----
  void trackingBegan(CGPoint windowPoint, NSTimeInterval time);
  // Whether the finger has moved far enough along a scrollable axis to scroll.
  bool passesScrollThreshold(CGPoint windowPoint) const;
  // Whether it has moved as far along an axis the view does not scroll (the content's gesture).
  bool passesThresholdAcrossScrolling(CGPoint windowPoint) const;
  void dragBegan(CGPoint windowPoint, NSTimeInterval time);
  void dragMoved(CGPoint windowPoint, NSTimeInterval time);
  void trackingEnded(CGPoint windowPoint, NSTimeInterval time);

 protected:
  // The offset changed (a subclass tiles its content here).
  virtual void contentOffsetDidChange() {}

 private:
  enum class Motion { none, decelerating, bouncing, animating };

  UIScrollViewDelegate* scrollDelegate() const;
  CGPoint minimumOffset() const { return {}; }
  CGPoint maximumOffset() const;
  CGPoint clampedOffset(CGPoint offset) const;
  void moveContentTo(CGPoint offset);
  void startMotion(Motion motion);
  void stopMotion();
  void step();
  void stepDeceleration(double milliseconds);
  void stepBounce(double milliseconds);
  void stepAnimation(NSTimeInterval now);
  void recordFingerAt(CGPoint windowPoint, NSTimeInterval time);
  CGPoint fingerVelocity() const;
  bool outsideEdges() const { return clampedOffset(contentOffset()) != contentOffset(); }

  CGSize contentSize_;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool tracking_ = false;
  bool dragging_ = false;
  Weak<NSObject> delegate_;

  CGPoint touchStart_;         // window point where the finger came down
  CGPoint dragOrigin_;         // offset and finger point when the drag took over
  CGPoint dragFingerOrigin_;
  struct FingerSample {
    CGPoint point;
    NSTimeInterval time;
  };
  // Where the finger moved lately: the first sample is at or before the speed window.
  std::vector<FingerSample> fingerSamples_;
  CGPoint velocity_;  // of the last drag or the running deceleration, points per millisecond

  Motion motion_ = Motion::none;
  Ref<NSTimer> timer_;
  NSTimeInterval lastStep_ = 0;
  CGPoint animationFrom_, animationTo_;
  NSTimeInterval animationStart_ = 0;
};
