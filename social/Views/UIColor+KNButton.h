#pragma once
// The library's button colours.

#include "platform/ui/UIColor.h"

namespace KNButtonColors {
Ref<UIColor> buttonSelectedColor();          // blue
Ref<UIColor> valueButtonBackgroundColor();   // grey 222/255, opaque
Ref<UIColor> defaultButtonBackgroundColor(); // red
Ref<UIColor> buttonBackgroundColor();        // green
Ref<UIColor> buttonBorderColor();            // black at alpha 0.75
}  // namespace KNButtonColors
