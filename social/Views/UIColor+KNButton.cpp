/*
 * Supplies button colours as functions; white levels run from 0 to 1, so the grey is a float
 * division, about 0.87, where whole numbers would give 0.
 */
#include "social/Views/UIColor+KNButton.h"

namespace KNButtonColors {
Ref<UIColor> buttonSelectedColor() { return UIColor::blueColor(); }
Ref<UIColor> valueButtonBackgroundColor() { return UIColor::colorWithWhiteAlpha(222.0f / 255.0f, 1); }
Ref<UIColor> defaultButtonBackgroundColor() { return UIColor::redColor(); }
Ref<UIColor> buttonBackgroundColor() { return UIColor::greenColor(); }
Ref<UIColor> buttonBorderColor() { return UIColor::colorWithWhiteAlpha(0, 0.75f); }
}  // namespace KNButtonColors
