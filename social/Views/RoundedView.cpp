/*
 * Draws a rounded outline and fills it. Setters mark the view for display, and drawRect then runs
 * drawRoundedEdges, which strokes the border, clips to the outline and calls drawInnerContent for
 * the fill and gradient. Subclasses join in at two points: updatePathInContext extends the path
 * before it is stroked or clipped, and drawInnerContent paints inside the clip.
 */
#include "social/Views/RoundedView.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGraphics.h"

namespace {
bool sameColour(const Ref<UIColor>& a, const Ref<UIColor>& b) {
  // Two null colours count as the same, a null and a colour as different; isEqual is reached only
  // with both present.
  if (!a || !b) return a.get() == b.get();
  return a->isEqual(b.get());
}
}  // namespace

RoundedView::RoundedView(CGRect frame) : UIView(frame) {
  // The corners outside the outline stay unpainted, so what lies behind must show through.
  setOpaque(false);
  // A change of size draws afresh; stretching the old content would distort the corners.
  setContentMode(UIViewContentModeRedraw);
}

Ref<RoundedView> RoundedView::copyWithFillColor(const Ref<UIColor>& color) const {
  // The virtual makeSibling lets a subclass get a copy of its own class. The gradient is not
  // carried over.
  Ref<RoundedView> copy = makeSibling(frame());
  copy->setCornerRadius(cornerRadius_);
  copy->setRoundedCorners(roundedCorners_);
  copy->setBorderColor(borderColor_);
  copy->setFillColor(color);
  return copy;
}

void RoundedView::setCornerRadius(CGFloat radius) {
  if (radius == cornerRadius_) return;
  cornerRadius_ = radius;
  setNeedsDisplay();
}

void RoundedView::setRoundedCorners(uint32_t corners) {
  if (corners == roundedCorners_) return;
  roundedCorners_ = corners;
  setNeedsDisplay();
}

void RoundedView::setBorderColor(const Ref<UIColor>& color) {
  if (sameColour(color, borderColor_)) return;
  borderColor_ = color;
  setNeedsDisplay();
}

void RoundedView::setFillColor(const Ref<UIColor>& color) {
  if (sameColour(color, fillColor_)) return;
  fillColor_ = color;
  setNeedsDisplay();
}

void RoundedView::setFillGradient(const Ref<CGGradient>& gradient) {
  fillGradient_ = gradient;
  setNeedsDisplay();
}

void RoundedView::setFillGradientFromTo(const Ref<UIColor>& from, const Ref<UIColor>& to) {
  // Compares objects, not colour values: an equal colour in another object builds a new gradient.
  if (from.get() == lastFillGradientFrom_.get() && to.get() == lastFillGradientTo_.get()) return;
  lastFillGradientFrom_ = from;
  lastFillGradientTo_ = to;
  // Either colour being null removes the gradient.
  if (!from || !to) return setFillGradient(nullptr);
  setFillGradient(CGGradient::create({from->CGColor(), to->CGColor()}, {0, 1}));
}

void RoundedView::drawRect(CGRect rect) { drawRoundedEdges(rect); }

void RoundedView::addOutline(CGContext& context, CGRect edges) const {
  // Right and bottom are coordinates here, not extents: {{5, 0}, {50, 40}} runs from x 5 to x 50,
  // not 55.
  const CGFloat l = edges.origin.x, t = edges.origin.y, r = edges.size.width, b = edges.size.height;
  const CGFloat radius = cornerRadius_;
  const auto has = [this](uint32_t corner) { return (roundedCorners_ & corner) != 0; };
  context.beginPath();
  if (has(kRoundedCornerTopLeft)) {
    // Starts past the corner, at the very point where the last arc ends, so the path closes
    // without a stray line.
    context.moveToPoint(l + radius, t);
  } else {
    context.moveToPoint(l, t);
  }
  if (has(kRoundedCornerTopRight)) {
    // addArcToPoint also draws the straight line up to where the arc begins, so rounded corners
    // need no separate edge.
    context.addArcToPoint(r, t, r, b, radius);
  } else {
    context.addLineToPoint(r, t);
  }
  if (has(kRoundedCornerBottomRight)) {
    context.addArcToPoint(r, b, l, b, radius);
  } else {
    context.addLineToPoint(r, b);
  }
  if (has(kRoundedCornerBottomLeft)) {
    context.addArcToPoint(l, b, l, t, radius);
  } else {
    context.addLineToPoint(l, b);
  }
  if (has(kRoundedCornerTopLeft)) {
    context.addArcToPoint(l, t, r, t, radius);
  } else {
    context.addLineToPoint(l, t);
  }
  context.closePath();
}

void RoundedView::drawRoundedEdges(CGRect edges) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  context->saveGState();
  if (borderColor_) {
    addOutline(*context, edges);
    updatePathInContext(*context);
    context->setLineWidth(1);
    context->setStrokeColor(borderColor_->CGColor());
    context->strokePath();
  }
  // strokePath uses up the path, so the outline is built again for the clip. With a border,
  // updatePathInContext therefore runs twice per drawing.
  addOutline(*context, edges);
  updatePathInContext(*context);
  context->clip();
  drawInnerContent();
  context->restoreGState();
}

void RoundedView::drawInnerContent() {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect area = bounds();
  if (fillColor_) {
    context->setFillColor(fillColor_->CGColor());
    context->fillRect(area);
  }
  if (fillGradient_) {
    // Painted after the fill, so the gradient lies over it, running from the top of the bounds to
    // their bottom.
    context->drawLinearGradient(*fillGradient_, CGPoint{0, 0}, CGPoint{0, area.size.height},
                                kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
  }
}

BOPBOP_REGISTER(RoundedView) {}
