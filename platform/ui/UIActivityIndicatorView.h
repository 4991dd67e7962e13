#pragma once
// A spinner of twelve spokes. It is drawn once; while animating, its layer turns one spoke
// (30°) every 1/12 s, which moves the same picture without drawing or uploading it again.

#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIView.h"

enum UIActivityIndicatorViewStyle : int32_t {
  UIActivityIndicatorViewStyleWhiteLarge = 0,
  UIActivityIndicatorViewStyleWhite = 1,
  UIActivityIndicatorViewStyleGray = 2,
};

class UIActivityIndicatorView : public UIView {
  BOPBOP_CLASS(UIActivityIndicatorView, UIView)

  static constexpr NSTimeInterval kStepInterval = 1.0 / 12;

  UIActivityIndicatorView() : UIActivityIndicatorView(UIActivityIndicatorViewStyleWhite) {}
  // Framed at the origin with the style's size.
  explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style);
  explicit UIActivityIndicatorView(CGRect frame);
  ~UIActivityIndicatorView() override;

  UIActivityIndicatorViewStyle activityIndicatorViewStyle() const noexcept { return style_; }
  void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
  bool hidesWhenStopped() const noexcept { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const noexcept { return timer_ != nullptr; }
  // The spoke drawn brightest, 0 to 11.
  int32_t step() const noexcept { return step_; }

  CGSize sizeThatFits(CGSize) const override;
  void drawRect(CGRect rect) override;

 private:
  void advance();

  UIActivityIndicatorViewStyle style_ = UIActivityIndicatorViewStyleWhite;
  bool hidesWhenStopped_ = true;
  int32_t step_ = 0;
  Ref<NSTimer> timer_;
};
