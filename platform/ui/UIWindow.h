#pragma once
// A root of views on the screen. Windows start hidden; shown ones are stacked by level, and
// within a level the one shown last is in front. One shown window is the key window.
// The application keeps no strong hold on windows: their owners do.

#include <vector>

#include "platform/ui/UIView.h"

using UIWindowLevel = CGFloat;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

class UIWindow : public UIView {
  BOPBOP_CLASS(UIWindow, UIView)

  UIWindow() : UIWindow(CGRect{}) {}
  explicit UIWindow(CGRect frame);

  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  // Shown: not hidden. Showing a window puts it in front of its level.
  bool isVisible() const { return !isHidden(); }
  void setHidden(bool hidden) override;
  UIWindowLevel windowLevel() const noexcept { return windowLevel_; }
  void setWindowLevel(UIWindowLevel level);

  // The application.
  Ref<UIResponder> nextResponder() const override;

  static Ref<UIWindow> keyWindow();
  // Shown windows, back to front.
  static std::vector<Ref<UIWindow>> visibleWindows();

 private:
  UIWindowLevel windowLevel_ = UIWindowLevelNormal;
  uint64_t order_ = 0;
};
