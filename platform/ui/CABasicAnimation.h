#pragma once
// Explicit layer animations: one property ("opacity" or "contents") from one value to another
// over a duration. The model value does not change; the layer shows the animation on top of it
// and, once it is over, the model value again. The delegate (kept, as the platform keeps it) is
// told animationDidStop:finished: at the end, NO when a later animation took the property.

#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/NSObject.h"
#include "platform/ui/AnimatedValue.h"

class CAAnimation : public NSObject {
  BOPBOP_CLASS(CAAnimation, NSObject)

  static Ref<CAAnimation> animation() { return makeRef<CAAnimation>(); }

  NSTimeInterval duration() const noexcept { return duration_; }
  void setDuration(NSTimeInterval duration) noexcept { duration_ = duration; }
  UIViewAnimationCurve timingCurve() const noexcept { return curve_; }
  void setTimingCurve(UIViewAnimationCurve curve) noexcept { curve_ = curve; }
  id delegate() const { return delegate_; }
  void setDelegate(const id& delegate) { delegate_ = delegate; }
  bool isRemovedOnCompletion() const noexcept { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool removed) noexcept { removedOnCompletion_ = removed; }

 private:
  NSTimeInterval duration_ = 0.25;
  UIViewAnimationCurve curve_ = UIViewAnimationCurveLinear;
  id delegate_;
  bool removedOnCompletion_ = true;
};

class CABasicAnimation : public CAAnimation {
  BOPBOP_CLASS(CABasicAnimation, CAAnimation)

  static Ref<CABasicAnimation> animationWithKeyPath(const Ref<NSString>& keyPath);

  const std::string& keyPath() const noexcept { return keyPath_; }
  void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }
  // An NSNumber for "opacity", a CGImage or UIImage for "contents"; nil: the layer's value.
  id fromValue() const { return fromValue_; }
  void setFromValue(const id& value) { fromValue_ = value; }
  id toValue() const { return toValue_; }
  void setToValue(const id& value) { toValue_ = value; }

 private:
  std::string keyPath_;
  id fromValue_;
  id toValue_;
};
