/*
 * Makes colour objects and registers their factories with the runtime under selector names. The
 * named colours go through two factories, grey with alpha or red, green and blue with alpha, and
 * each call builds a new object, so two equal colours have different addresses and need isEqual to
 * compare them.
 */
#include "platform/ui/UIColor.h"

#include <cstdio>

#include "platform/runtime/ClassBuilder.h"

Ref<UIColor> UIColor::colorWithRedGreenBlueAlpha(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
  return makeRef<UIColor>(::CGColor{red, green, blue, alpha});
}

Ref<UIColor> UIColor::colorWithWhiteAlpha(CGFloat white, CGFloat alpha) {
  return makeRef<UIColor>(::CGColor::grey(white, alpha));
}

Ref<UIColor> UIColor::blackColor() { return colorWithWhiteAlpha(0, 1); }
Ref<UIColor> UIColor::whiteColor() { return colorWithWhiteAlpha(1, 1); }
// Transparent, with white at 0 as well; a test such as alpha > 0 skips it.
Ref<UIColor> UIColor::clearColor() { return colorWithWhiteAlpha(0, 0); }
Ref<UIColor> UIColor::redColor() { return colorWithRedGreenBlueAlpha(1, 0, 0, 1); }
Ref<UIColor> UIColor::greenColor() { return colorWithRedGreenBlueAlpha(0, 1, 0, 1); }
Ref<UIColor> UIColor::blueColor() { return colorWithRedGreenBlueAlpha(0, 0, 1, 1); }
Ref<UIColor> UIColor::grayColor() { return colorWithWhiteAlpha(0.5f, 1); }

// Leaves this object unchanged. The given alpha replaces the old one and is not multiplied by it:
// 0.5 on a colour of alpha 0.5 gives 0.5, not 0.25.
Ref<UIColor> UIColor::colorWithAlphaComponent(CGFloat alpha) const {
  return colorWithRedGreenBlueAlpha(color_.red, color_.green, color_.blue, alpha);
}

bool UIColor::isEqual(const NSObject* other) const {
  // The cast gives null for a null pointer and for an object of another class, so both compare
  // unequal.
  const auto* color = dynamic_cast<const UIColor*>(other);
  return color && color->color_ == color_;
}

std::string UIColor::description() const {
  char text[96];
  std::snprintf(text, sizeof text, "UIDeviceRGBColorSpace %g %g %g %g", color_.red, color_.green, color_.blue,
                color_.alpha);
  return text;
}

BOPBOP_REGISTER(UIColor) {
  cls.classMethod<&UIColor::colorWithRedGreenBlueAlpha>("colorWithRed:green:blue:alpha:");
  cls.classMethod<&UIColor::colorWithWhiteAlpha>("colorWithWhite:alpha:");
  cls.classMethod<&UIColor::blackColor>("blackColor");
  cls.classMethod<&UIColor::whiteColor>("whiteColor");
  cls.classMethod<&UIColor::clearColor>("clearColor");
  cls.classMethod<&UIColor::redColor>("redColor");
  cls.classMethod<&UIColor::greenColor>("greenColor");
  cls.classMethod<&UIColor::blueColor>("blueColor");
  cls.classMethod<&UIColor::grayColor>("grayColor");
  cls.method<&UIColor::colorWithAlphaComponent>("colorWithAlphaComponent:");
}
