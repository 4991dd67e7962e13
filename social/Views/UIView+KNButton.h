#pragma once
// -[UIView(KNButton) shadowView]: a soft shadow under the bottom edge of a view, placed once from
// the view's frame of that moment (it does not follow later changes).

#include "social/Views/RoundedView.h"

Ref<RoundedView> shadowView(const UIView& view);
