/*
 * Draws a progress bar in three layers: a rounded track, a blue gradient clipped to the filled
 * part, and an outline on top. The setters only store values and ask for a redraw.
 */
#include "platform/ui/UIProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGPath.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGraphics.h"

// With no background colour, what lies behind the view shows around the rounded ends.
UIProgressView::UIProgressView(CGRect frame) : UIView(frame) { setBackgroundColor(nullptr); }

UIProgressView::UIProgressView(UIProgressViewStyle style) : UIProgressView(CGRectMake(0, 0, 150, kHeight)) {
  style_ = style;
}

void UIProgressView::setProgress(float progress) {
  // NaN becomes 0 first, because clamp would let it through, and NaN never equals the stored value
  // in the test below.
  progress = std::clamp(std::isnan(progress) ? 0.0f : progress, 0.0f, 1.0f);
  if (progress_ == progress) return;
  progress_ = progress;
  setNeedsDisplay();
}

void UIProgressView::setProgressViewStyle(UIProgressViewStyle style) {
  style_ = style;
  setNeedsDisplay();
}

void UIProgressView::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGFloat radius = rect.height() / 2;
  CGPath track;
  // The half-point inset keeps a one-point outline, which is centred on its path, inside the rect.
  track.addRoundedRect(CGRectMake(rect.minX() + 0.5f, rect.minY() + 0.5f, rect.width() - 1, rect.height() - 1), radius);
  context->setFillColor(style_ == UIProgressViewStyleBar ? CGColor::grey(0.3f) : CGColor::grey(0.98f));
  context->addPath(track);
  context->fillPath();
  const CGFloat filled = std::round(rect.width() * progress_);
  if (filled > 0) {
    CGPath bar;
    // At least as wide as high, so the round ends keep their shape: at width 150 and height 9,
    // progress 0.02 gives 3 points, widened to 9.
    bar.addRoundedRect(CGRectMake(rect.minX(), rect.minY(), std::max(filled, rect.height()), rect.height()), radius);
    context->saveGState();
    context->addPath(bar);
    context->clip();
    const Ref<CGGradient> blue = CGGradient::create({{0.45f, 0.65f, 0.98f, 1}, {0.1f, 0.36f, 0.85f, 1}});
    context->drawLinearGradient(*blue, CGPointMake(0, rect.minY()), CGPointMake(0, rect.maxY()), 0);
    context->restoreGState();
  }
  context->setStrokeColor(CGColor::grey(0.45f));
  // Filling used up the context's path, so the track is added again.
  context->addPath(track);
  context->strokePath();
}

BOPBOP_REGISTER(UIProgressView) {
  cls.property<&UIProgressView::progress, &UIProgressView::setProgress>("progress");
}
