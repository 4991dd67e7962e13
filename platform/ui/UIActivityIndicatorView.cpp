/*
 * Draws a ring of fading spokes once and then animates by rotating the layer. The timer doubles as
 * the animating flag: starting creates it, stopping invalidates and clears it, and each firing
 * moves step_ on by one and sets the matching rotation. Visibility follows the same two calls when
 * hidesWhenStopped_ is set.
 */
#include "platform/ui/UIActivityIndicatorView.h"

#include <cmath>

#include "platform/foundation/NSRunLoop.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGraphics.h"

namespace {
constexpr int32_t kSpokes = 12;
constexpr CGFloat kLargeSide = 37;
constexpr CGFloat kSmallSide = 20;
constexpr float kPi = 3.14159265f;
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) : UIView(CGRect{}) {
  style_ = style;
  // The size depends on style_, so the style must be stored before this call.
  const CGSize size = sizeThatFits({});
  setFrame(CGRectMake(0, 0, size.width, size.height));
  setBackgroundColor(nullptr);
  setUserInteractionEnabled(false);
  // Matches the initial state: not animating, with hidesWhenStopped_ true.
  setHidden(true);
}

UIActivityIndicatorView::UIActivityIndicatorView(CGRect frame) : UIActivityIndicatorView(UIActivityIndicatorViewStyleWhite) {
  setFrame(frame);
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
  if (timer_) timer_->invalidate();
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
  // Redraws in the new style but leaves the frame as it is, even when the new style prefers
  // another size.
  style_ = style;
  setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While animating, the new setting waits for stopAnimating.
  if (!isAnimating()) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
  // A second start must not add another timer, which would turn the spinner at double speed.
  if (timer_) return;
  setHidden(false);
  // The view owns the timer and the timer owns the block, so a strong reference here would keep
  // the view alive for good.
  Weak<UIActivityIndicatorView> weak(this);
  timer_ = NSTimer::timerWithTimeIntervalRepeatsBlock(kStepInterval, true, [weak](NSTimer*) {
    if (const Ref<UIActivityIndicatorView> spinner = weak.lock()) spinner->advance();
  });
  NSRunLoop::mainRunLoop()->addTimerForMode(timer_, NSRunLoopCommonModes);
}

void UIActivityIndicatorView::stopAnimating() {
  if (!timer_) return;
  timer_->invalidate();
  // step_ is kept, so the next start goes on from the same angle.
  timer_ = nullptr;
  if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::advance() {
  step_ = (step_ + 1) % kSpokes;
  // The angle is computed afresh from the step instead of being added up, so rounding errors do
  // not gather. Step 3 gives 90 degrees, and after step 11 comes 0 again.
  layer()->setAffineTransform(CGAffineTransform::rotation(2 * kPi * float(step_) / float(kSpokes)));
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const {
  const CGFloat side = style_ == UIActivityIndicatorViewStyleWhiteLarge ? kLargeSide : kSmallSide;
  return CGSizeMake(side, side);
}

void UIActivityIndicatorView::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // The shorter side sets the scale, so the ring stays round and centred in a frame that is not
  // square.
  const CGFloat side = std::min(rect.width(), rect.height());
  const CGFloat outer = side / 2, inner = side * 0.27f;
  const CGFloat shade = style_ == UIActivityIndicatorViewStyleGray ? 0.5f : 1.0f;
  context->setLineWidth(side * 0.09f);
  for (int32_t spoke = 0; spoke < kSpokes; ++spoke) {
    // The brightest spoke points up; the others fade behind it, against the turning direction.
    const float angle = -kPi / 2 - 2 * kPi * float(spoke) / float(kSpokes);
    // Opacity falls from 1 at spoke 0 to 0.3125 at spoke 11, so the faintest spoke can still be
    // seen.
    context->setStrokeColor(CGColor::grey(shade, 1.0f - 0.75f * float(spoke) / float(kSpokes)));
    context->moveToPoint(rect.midX() + inner * std::cos(angle), rect.midY() + inner * std::sin(angle));
    context->addLineToPoint(rect.midX() + (outer - side * 0.05f) * std::cos(angle),
                            rect.midY() + (outer - side * 0.05f) * std::sin(angle));
    context->strokePath();
  }
}

BOPBOP_REGISTER(UIActivityIndicatorView) {
  cls.property<&UIActivityIndicatorView::hidesWhenStopped, &UIActivityIndicatorView::setHidesWhenStopped>(
      "hidesWhenStopped");
  cls.method<&UIActivityIndicatorView::startAnimating>("startAnimating");
  cls.method<&UIActivityIndicatorView::stopAnimating>("stopAnimating");
  cls.method<&UIActivityIndicatorView::isAnimating>("isAnimating");
}
