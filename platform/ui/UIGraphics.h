#pragma once
// The current drawing context of the main thread: a view's drawRect: draws into the context that
// the display pass (or an image context) has pushed.

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"

CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext* context);
void UIGraphicsPopContext();

// A bitmap context of the size (top-left origin) made current; nil for an empty size.
void UIGraphicsBeginImageContext(CGSize size);
Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
