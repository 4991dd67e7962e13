#pragma once
// A bar filled to its progress (0 to 1). The bar is drawn in drawRect:, so a subclass that
// overrides it draws its own.

#include "platform/ui/UIView.h"

enum UIProgressViewStyle : int32_t {
  UIProgressViewStyleDefault = 0,
  UIProgressViewStyleBar = 1,
};

class UIProgressView : public UIView {
  BOPBOP_CLASS(UIProgressView, UIView)

  static constexpr CGFloat kHeight = 9;

  UIProgressView() : UIProgressView(CGRect{}) {}
  explicit UIProgressView(CGRect frame);
  explicit UIProgressView(UIProgressViewStyle style);

  float progress() const noexcept { return progress_; }
  void setProgress(float progress);
  UIProgressViewStyle progressViewStyle() const noexcept { return style_; }
  void setProgressViewStyle(UIProgressViewStyle style);

  CGSize sizeThatFits(CGSize size) const override { return CGSizeMake(size.width, kHeight); }
  void drawRect(CGRect rect) override;

 private:
  float progress_ = 0;
  UIProgressViewStyle style_ = UIProgressViewStyleDefault;
};
