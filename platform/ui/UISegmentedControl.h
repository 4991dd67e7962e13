#pragma once
// A row of titled segments, one of them selected. A touch down on an enabled segment selects it
// and sends "value changed" (a momentary control lights it only while touched). Segments are as
// wide as set; those left at 0 share the rest equally. The bar style is filled with the tint.

#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/ui/UIControl.h"

enum UISegmentedControlStyle : int32_t {
  UISegmentedControlStylePlain = 0,
  UISegmentedControlStyleBordered = 1,
  UISegmentedControlStyleBar = 2,
};

inline constexpr NSInteger UISegmentedControlNoSegment = -1;

class UISegmentedControl : public UIControl {
  BOPBOP_CLASS(UISegmentedControl, UIControl)

  UISegmentedControl() : UISegmentedControl(CGRect{}) {}
  explicit UISegmentedControl(CGRect frame);
  explicit UISegmentedControl(const std::vector<Ref<NSString>>& titles);

  NSUInteger numberOfSegments() const noexcept { return segments_.size(); }
  void insertSegmentWithTitleAtIndexAnimated(const Ref<NSString>& title, NSUInteger index, bool animated);
  void removeAllSegments();
  Ref<NSString> titleForSegmentAtIndex(NSUInteger index) const;
  void setTitleForSegmentAtIndex(const Ref<NSString>& title, NSUInteger index);
  CGFloat widthForSegmentAtIndex(NSUInteger index) const;
  void setWidthForSegmentAtIndex(CGFloat width, NSUInteger index);
  bool isEnabledForSegmentAtIndex(NSUInteger index) const;
  void setEnabledForSegmentAtIndex(bool enabled, NSUInteger index);

  NSInteger selectedSegmentIndex() const noexcept { return selected_; }
  // Sends no action.
  void setSelectedSegmentIndex(NSInteger index);
  UISegmentedControlStyle segmentedControlStyle() const noexcept { return style_; }
  void setSegmentedControlStyle(UISegmentedControlStyle style);
  Ref<UIColor> tintColor() const { return tintColor_; }
  void setTintColor(const Ref<UIColor>& color);
  bool isMomentary() const noexcept { return momentary_; }
  void setMomentary(bool momentary) noexcept { momentary_ = momentary; }

  CGSize sizeThatFits(CGSize size) const override;
  bool beginTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event) override;
  void endTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event) override;
  void cancelTrackingWithEvent(UIEvent* event) override;
  void drawRect(CGRect rect) override;

 private:
  struct Segment {
    Ref<NSString> title;
    CGFloat width = 0;
    bool enabled = true;
  };
  // Left edges and widths of the segments in the bounds.
  std::vector<CGRect> segmentRects() const;
  NSInteger segmentAtPoint(CGPoint point) const;

  std::vector<Segment> segments_;
  NSInteger selected_ = UISegmentedControlNoSegment;
  NSInteger lit_ = UISegmentedControlNoSegment;  // momentary: the segment being touched
  UISegmentedControlStyle style_ = UISegmentedControlStylePlain;
  Ref<UIColor> tintColor_;
  bool momentary_ = false;
};
