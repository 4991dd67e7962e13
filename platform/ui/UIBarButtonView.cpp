/*
 * Measures, draws and handles taps for one bar button, which stands either for an item or for a
 * back action. The two constructors set one or the other, and the rest of the code branches on
 * whether back_ or item_ is present. Content is chosen in the same order for measuring and
 * drawing: title, then image, then symbol, so a change to that order must be made in both places.
 * A tap that ends inside goes through pressed() to the back action or to the item's press().
 */
#include "platform/ui/UIBarButtonView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGPath.h"
#include "platform/graphics/UIStringDrawing.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr CGFloat kFontSize = 12;
constexpr CGFloat kSymbolWidth = 20;
constexpr CGFloat kBackPoint = 8;  // how far the back button's point reaches left
constexpr CGFloat kCornerRadius = 5;

}  // namespace

UIBarButtonView::UIBarButtonView(const Ref<UIBarButtonItem>& item) : UIControl(CGRect{}), item_(item) {
  setOpaque(false);
  // Copies the enabled state once. A later change on the item shows up when the bar, told by its
  // change handler, makes a new button.
  setEnabled(item->isEnabled());
}

UIBarButtonView::UIBarButtonView(const Ref<NSString>& title, std::function<void()> back)
    : UIControl(CGRect{}), backTitle_(title), back_(std::move(back)) {
  setOpaque(false);
}

Ref<NSString> UIBarButtonView::title() const { return item_ ? item_->title() : backTitle_; }

void UIBarButtonView::touchesEndedWithEvent(NSSet* touches, UIEvent* event) {
  // Read before the base class handles the end of the touch, since that may clear the tracking
  // state.
  const bool pressing = isTracking() && isTouchInside();
  UIControl::touchesEndedWithEvent(touches, event);
  if (pressing) pressed();
}

void UIBarButtonView::pressed() {
  // Keeps the view alive while the action runs, as going back or changing the item can make the
  // bar discard this button.
  const Ref<UIBarButtonView> self(this);
  if (back_) {
    back_();
  } else if (item_) {
    item_->press();
  }
}

bool UIBarButtonView::bordered() const { return back_ || (item_ && item_->style() != UIBarButtonItemStylePlain); }

CGSize UIBarButtonView::sizeThatFits(CGSize) const {
  CGFloat content = kSymbolWidth;
  // An explicit width is the whole button width: no padding is added and the content isn't
  // measured. Zero or a negative width means automatic.
  if (item_ && item_->width() > 0) return CGSizeMake(item_->width(), kHeight);
  if (const Ref<NSString> text = title()) {
    content = std::ceil(UIStringDrawing::sizeWithFont(text->UTF8String(), *UIFont::boldSystemFontOfSize(kFontSize)).width);
  } else if (item_ && item_->image()) {
    content = item_->image()->size().width;
  }
  // A symbol button is 20 + 2 * 10 = 40 wide; a back button with a title 50 wide is 50 + 20 + 8 =
  // 78.
  return CGSizeMake(content + 2 * kPadding + (back_ ? kBackPoint : 0), kHeight);
}

void UIBarButtonView::drawRect(CGRect rect) {
  CGContext& context = *UIGraphicsGetCurrentContext();
  const CGFloat alpha = isEnabled() ? 1 : 0.4f;
  if (bordered()) {
    CGPath outline;
    // The half-unit inset keeps a line one unit wide inside rect: a 60 by 30 button gets a 59 by
    // 29 box starting at 0.5.
    const CGRect box = CGRectMake(rect.minX() + 0.5f, rect.minY() + 0.5f, rect.width() - 1, rect.height() - 1);
    if (back_) {
      // Starts at the tip, halfway down the left edge, and runs round the top, right and bottom;
      // closing the path draws the lower slanted edge.
      outline.moveToPoint(box.minX(), box.midY());
      outline.addLineToPoint(box.minX() + kBackPoint, box.minY());
      outline.addLineToPoint(box.maxX(), box.minY());
      outline.addLineToPoint(box.maxX(), box.maxY());
      outline.addLineToPoint(box.minX() + kBackPoint, box.maxY());
      outline.closeSubpath();
    } else {
      outline.addRoundedRect(box, kCornerRadius);
    }
    const bool done = item_ && item_->style() == UIBarButtonItemStyleDone;
    // A highlight darkens the fill: the grey goes from 0.4, 0.45, 0.55 to 0.15, 0.2, 0.3. The red
    // of the done colour drops by only half the shade, since 0.2 - 0.25 would fall below zero.
    const CGFloat shade = isHighlighted() ? 0.25f : 0;
    context.setFillColor(done ? CGColor{0.2f - shade * 0.5f, 0.4f - shade, 0.85f - shade, alpha}
                              : CGColor{0.4f - shade, 0.45f - shade, 0.55f - shade, alpha});
    context.addPath(outline);
    context.fillPath();
    context.setStrokeColor({0.1f, 0.1f, 0.15f, alpha});
    // Filling uses up the current path, so the outline is added again for the stroke.
    context.addPath(outline);
    context.strokePath();
  }
  // Leaves the point out, so that the title is centred in the body: a back button 78 wide has
  // content from 8 to 78.
  const CGRect content = CGRectMake(rect.minX() + (back_ ? kBackPoint : 0), rect.minY(),
                                    rect.width() - (back_ ? kBackPoint : 0), rect.height());
  context.setFillColor({1, 1, 1, alpha});
  if (const Ref<NSString> text = title()) {
    const Ref<UIFont> font = UIFont::boldSystemFontOfSize(kFontSize);
    // The height of a fixed letter puts every title on the same line, whatever characters it has.
    const CGFloat lineHeight = UIStringDrawing::sizeWithFont("X", *font).height;
    UIStringDrawing::drawInRect(context, text->UTF8String(),
                                CGRectMake(content.minX(), content.midY() - lineHeight / 2, content.width(), lineHeight),
                                *font, UILineBreakMode::tailTruncation, UITextAlignment::center);
  } else if (item_ && item_->image()) {
    const CGSize size = item_->image()->size();
    item_->image()->drawInRect(context, CGRectMake(content.midX() - size.width / 2, content.midY() - size.height / 2,
                                                    size.width, size.height));
  } else {
    drawSymbol(context, content);
  }
}

// Action: a box with an arrow out of it; refresh: a turning arrow; stop: a cross.
void UIBarButtonView::drawSymbol(CGContext& context, CGRect box) const {
  // A back button without a title also ends up here, and it has no symbol to draw.
  if (!item_) return;
  const CGFloat x = box.midX(), y = box.midY();
  context.setStrokeColor({1, 1, 1, isEnabled() ? 1.0f : 0.4f});
  context.setLineWidth(2);
  context.beginPath();
  switch (item_->systemItem()) {
    case UIBarButtonSystemItemAction:
      // The top edge is left open between x - 4 and x + 4, where the arrow's shaft passes through.
      context.moveToPoint(x - 4, y - 3);
      context.addLineToPoint(x - 7, y - 3);
      context.addLineToPoint(x - 7, y + 7);
      context.addLineToPoint(x + 7, y + 7);
      context.addLineToPoint(x + 7, y - 3);
      context.addLineToPoint(x + 4, y - 3);
      context.moveToPoint(x, y + 3);
      context.addLineToPoint(x, y - 8);
      context.moveToPoint(x - 3, y - 5);
      context.addLineToPoint(x, y - 8);
      context.addLineToPoint(x + 3, y - 5);
      break;
    case UIBarButtonSystemItemRefresh:
      // Angles are in radians. The arc leaves a gap of about 1.1 on the right, where the corner of
      // the arrow head sits.
      context.addArc(x, y, 6, 0.6f, 5.8f, false);
      context.moveToPoint(x + 6, y - 6);
      context.addLineToPoint(x + 6, y - 1);
      context.addLineToPoint(x + 1, y - 1);
      break;
    case UIBarButtonSystemItemStop:
      context.moveToPoint(x - 6, y - 6);
      context.addLineToPoint(x + 6, y + 6);
      context.moveToPoint(x + 6, y - 6);
      context.addLineToPoint(x - 6, y + 6);
      break;
    // Spaces and unknown items leave before the stroke, so nothing is drawn for them.
    default: return;
  }
  context.strokePath();
}

BOPBOP_REGISTER(UIBarButtonView) {}
