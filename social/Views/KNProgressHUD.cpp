/*
 * Lays out a spinner above a line of text and paints the dark rounded square behind them. The
 * constructor places both subviews from the frame it is given, and hudWithText supplies a centred
 * frame of fixed size. Showing the box adds it to the key window and starts the spinner; hiding
 * undoes both, so one box can be shown again.
 */
#include "social/Views/KNProgressHUD.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace {
constexpr CGFloat kLabelSpace = 35;  // below the spinner
constexpr CGFloat kCornerRadius = 10;
}  // namespace

KNProgressHUD::KNProgressHUD(CGRect frame) : UIView(frame) {
  const CGFloat w = frame.size.width, h = frame.size.height;
  progressIndicator_ = makeRef<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
  const CGSize spinner = progressIndicator_->frame().size;
  // Centred in what the label space leaves: in a box 135 high, that is the upper 100 points.
  progressIndicator_->setFrame(CGRect{{(w - spinner.width) * 0.5f, (h - spinner.height - kLabelSpace) * 0.5f}, spinner});
  addSubview(progressIndicator_);
  // In a box 135 high the label runs from 95 to 125, leaving 10 points below it.
  label_ = makeRef<UILabel>(CGRect{{0, h - 40}, {w, 30}});
  label_->setBackgroundColor(UIColor::clearColor());
  label_->setTextAlignment(UITextAlignment::center);
  label_->setTextColor(UIColor::whiteColor());
  label_->setFont(UIFont::boldSystemFontOfSize(18));
  addSubview(label_);
  // The view's own background must stay clear, or it would fill the corners outside the rounded
  // path.
  setBackgroundColor(UIColor::clearColor());
}

Ref<KNProgressHUD> KNProgressHUD::hudWithText(const Ref<NSString>& text) {
  const CGRect screen = UIScreen::mainScreen()->bounds();
  auto hud = makeRef<KNProgressHUD>(CGRect{{(screen.size.width - kWidth) * 0.5f, (screen.size.height - kHeight) * 0.5f},
                                           {kWidth, kHeight}});
  hud->setText(text);
  return hud;
}

void KNProgressHUD::show(bool shown) {
  if (shown) {
    if (Ref<UIWindow> window = UIApplication::sharedApplication()->keyWindow()) window->addSubview(Ref<UIView>(this));
    progressIndicator_->startAnimating();
  } else {
    progressIndicator_->stopAnimating();
    removeFromSuperview();
  }
}

void KNProgressHUD::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGPath path;
  path.addRoundedRect(rect, kCornerRadius);
  context->addPath(path);
  // Clipping comes before the fill: the fill covers the whole rectangle, and only the clip rounds
  // it.
  context->clip();
  context->setFillColor(CGColor{0, 0, 0, 0.8f});
  context->fillRect(rect);
}

BOPBOP_REGISTER(KNProgressHUD) {}
