/*
 * Renders a view's layer tree into a temporary image context, shifted so that the bounds' origin
 * falls at the image's corner; a null view gives a null image.
 */
#include "platform/ui/CGImageFromView.h"

#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIView.h"

Ref<CGImage> CGImageFromView(UIView* view) {
  if (!view) return nullptr;
  const CGRect bounds = view->bounds();
  UIGraphicsBeginImageContext(bounds.size);
  CGContext* context = UIGraphicsGetCurrentContext();
  Ref<CGImage> image;
  if (context) {
    context->translateCTM(-bounds.minX(), -bounds.minY());
    view->layer()->renderInContext(*context);
    image = context->createImage();
  }
  UIGraphicsEndImageContext();
  return image;
}
