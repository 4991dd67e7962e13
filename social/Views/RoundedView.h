#pragma once
// A rounded rectangle with a corner mask (1 top left, 2 top right, 4 bottom left, 8 bottom
// right), an optional 1-point border, a fill colour and a vertical gradient. Setters redraw only
// when the value changes; subclasses add to the outline (updatePathInContext) or draw more
// inside it (drawInnerContent).

#include <cstdint>

#include "platform/graphics/CGGradient.h"
#include "platform/ui/UIView.h"

enum RoundedCorner : uint32_t {
  kRoundedCornerTopLeft = 1,
  kRoundedCornerTopRight = 2,
  kRoundedCornerBottomLeft = 4,
  kRoundedCornerBottomRight = 8,
  kRoundedCornersTop = 3,
  kRoundedCornersBottom = 12,
  kRoundedCornersAll = 15,
};

class RoundedView : public UIView {
  BOPBOP_CLASS(RoundedView, UIView)

  static constexpr CGFloat kDefaultCornerRadius = 10;

  RoundedView() : RoundedView(CGRect{}) {}
  explicit RoundedView(CGRect frame);

  // A new view of the receiver's class with its frame, radius, mask and border, filled so.
  Ref<RoundedView> copyWithFillColor(const Ref<UIColor>& color) const;

  CGFloat cornerRadius() const noexcept { return cornerRadius_; }
  void setCornerRadius(CGFloat radius);
  uint32_t roundedCorners() const noexcept { return roundedCorners_; }
  void setRoundedCorners(uint32_t corners);
  const Ref<UIColor>& borderColor() const noexcept { return borderColor_; }
  void setBorderColor(const Ref<UIColor>& color);
  const Ref<UIColor>& fillColor() const noexcept { return fillColor_; }
  void setFillColor(const Ref<UIColor>& color);
  const Ref<CGGradient>& fillGradient() const noexcept { return fillGradient_; }
  void setFillGradient(const Ref<CGGradient>& gradient);  // always redraws
  // A two-stop gradient; nothing when both are the very objects of the previous call.
  void setFillGradientFromTo(const Ref<UIColor>& from, const Ref<UIColor>& to);

  void drawRect(CGRect rect) override;
  // The outline from edges read out of the rectangle's fields: left x, top y, right width,
  // bottom height (drawRect: passes the bounds; a balloon passes inset edges).
  void drawRoundedEdges(CGRect edges);
  virtual void updatePathInContext(CGContext&) {}
  virtual void drawInnerContent();

 protected:
  // A fresh view of this view's own class, for copies.
  virtual Ref<RoundedView> makeSibling(CGRect frame) const { return makeRef<RoundedView>(frame); }

 private:
  void addOutline(CGContext& context, CGRect edges) const;

  CGFloat cornerRadius_ = kDefaultCornerRadius;
  uint32_t roundedCorners_ = kRoundedCornersAll;
  Ref<UIColor> borderColor_;
  Ref<UIColor> fillColor_;
  Ref<CGGradient> fillGradient_;
  Ref<UIColor> lastFillGradientFrom_;
  Ref<UIColor> lastFillGradientTo_;
};
