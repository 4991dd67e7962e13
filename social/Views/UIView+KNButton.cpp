/*
 * Builds a translucent strip from a view's frame and hands it back; adding it to a parent is left
 * to the caller.
 */
#include "social/Views/UIView+KNButton.h"

namespace {
constexpr CGFloat kShadowRise = 6;
constexpr CGFloat kShadowHeight = 10;
constexpr CGFloat kShadowAlpha = 0.16f;
}  // namespace

Ref<RoundedView> shadowView(const UIView& view) {
  const CGRect frame = view.frame();
  // For a frame at y 100 with height 50 the strip runs from 144 to 154.
  auto shadow = makeRef<RoundedView>(CGRect{{frame.origin.x, frame.origin.y + frame.size.height - kShadowRise},
                                            {frame.size.width, kShadowHeight}});
  shadow->setRoundedCorners(kRoundedCornersBottom);
  shadow->setFillColor(UIColor::blackColor());
  shadow->setBorderColor(UIColor::colorWithWhiteAlpha(1.0f / 3.0f, 1));  // dark grey
  shadow->setAlpha(kShadowAlpha);
  if (auto* rounded = dynamic_cast<const RoundedView*>(&view)) shadow->setCornerRadius(rounded->cornerRadius());
  return shadow;
}
