/*
 * Declares a colour that nothing in the class changes after construction: the factories and
 * colorWithAlphaComponent hand out new objects instead, so several views can share one colour
 * without affecting each other.
 */
#pragma once
// A colour object around the drawing layer's CGColor (components 0..1, not premultiplied).

#include "platform/graphics/CGColor.h"
#include "platform/runtime/NSObject.h"

class UIColor : public NSObject {
  BOPBOP_CLASS(UIColor, NSObject)

  explicit UIColor(::CGColor color = {}) : color_(color) {}

  static Ref<UIColor> colorWithRedGreenBlueAlpha(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
  static Ref<UIColor> colorWithWhiteAlpha(CGFloat white, CGFloat alpha);
  static Ref<UIColor> blackColor();
  static Ref<UIColor> whiteColor();
  static Ref<UIColor> clearColor();
  static Ref<UIColor> redColor();
  static Ref<UIColor> greenColor();
  static Ref<UIColor> blueColor();
  static Ref<UIColor> grayColor();

  Ref<UIColor> colorWithAlphaComponent(CGFloat alpha) const;
  ::CGColor CGColor() const noexcept { return color_; }

  // Equality goes by the stored components, so separately made colours with the same values are
  // equal.
  bool isEqual(const NSObject* other) const override;
  std::string description() const override;

 private:
  ::CGColor color_;
};
