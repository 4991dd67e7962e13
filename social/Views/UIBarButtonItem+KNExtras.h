#pragma once
// The two toolbar spacers the profile screens use: a flexible space and a fixed one of a width.
// Also registered under their selectors on UIBarButtonItem.

#include "platform/ui/UIBarButtonItem.h"

Ref<UIBarButtonItem> flexibleSpace();
Ref<UIBarButtonItem> fixedSpaceWithWidth(CGFloat width);
