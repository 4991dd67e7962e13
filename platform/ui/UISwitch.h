#pragma once
// An on/off switch, 94 × 27 points whatever frame it is given. A touch up inside flips it and
// sends "value changed"; an action that sets it back wins, since nothing is set after it.

#include "platform/ui/UIControl.h"

class UISwitch : public UIControl {
  BOPBOP_CLASS(UISwitch, UIControl)

  static constexpr CGSize kSize{94, 27};

  UISwitch() : UISwitch(CGRect{}) {}
  explicit UISwitch(CGRect frame);

  bool isOn() const noexcept { return on_; }
  void setOn(bool on) { setOnAnimated(on, false); }
  void setOnAnimated(bool on, bool animated);

  CGSize sizeThatFits(CGSize) const override { return kSize; }
  void endTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event) override;
  void drawRect(CGRect rect) override;

 private:
  bool on_ = false;
};
