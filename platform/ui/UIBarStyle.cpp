/*
 * Paints a bar as two flat bands and a bottom line, all at the opacity of the style.
 */
#include "platform/ui/UIBarStyle.h"

void drawBarBackground(CGContext& context, const CGRect& rect, UIBarStyle style) {
  const bool black = style != UIBarStyleDefault;
  const CGFloat alpha = style == UIBarStyleBlackTranslucent ? 0.5f : 1;
  const CGFloat half = rect.height() / 2;
  context.setFillColor(black ? CGColor{0.25f, 0.25f, 0.25f, alpha} : CGColor{0.6f, 0.66f, 0.74f, alpha});
  context.fillRect(CGRectMake(rect.minX(), rect.minY(), rect.width(), half));
  context.setFillColor(black ? CGColor{0.1f, 0.1f, 0.1f, alpha} : CGColor{0.44f, 0.52f, 0.62f, alpha});
  // Takes the remaining height, so the bands meet exactly.
  context.fillRect(CGRectMake(rect.minX(), rect.minY() + half, rect.width(), rect.height() - half));
  context.setFillColor({0, 0, 0, alpha});
  // Drawn last, over the lower band: in a bar 44 high it covers 43 to 44.
  context.fillRect(CGRectMake(rect.minX(), rect.maxY() - 1, rect.width(), 1));
}
