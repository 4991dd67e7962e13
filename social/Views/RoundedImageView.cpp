/*
 * Draws an image through the hooks of RoundedView: the base class clips to the rounded outline and
 * calls drawInnerContent, which paints the image over the fill. Setters store a value and ask for
 * a redraw, or for a layout pass in the case of the editable flag. That pass builds the edit strip
 * the first time it is needed and afterwards fades it in or out.
 */
#include "social/Views/RoundedImageView.h"

#include "platform/foundation/NSBundle.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGraphics.h"

CGRect aspectCoverRect(CGSize size, CGRect bounds) {
  // A zero height would be divided by below; such sizes fall back to the plain bounds.
  if (size.width <= 0 || size.height <= 0 || bounds.size.height <= 0) return bounds;
  const CGFloat imageRatio = size.width / size.height;
  const CGFloat boundsRatio = bounds.size.width / bounds.size.height;
  CGSize drawn = bounds.size;
  if (boundsRatio < imageRatio) {
    // A 30 × 10 image in 20 × 20 bounds has ratio 3 against 1, so it is drawn 60 × 20 from x -20.
    drawn.width = bounds.size.height * imageRatio;  // narrower bounds: the height fits
  } else if (boundsRatio > imageRatio) {
    drawn.height = bounds.size.width / imageRatio;  // wider bounds: the width fits
  }
  return CGRect{{bounds.origin.x + (bounds.size.width - drawn.width) * 0.5f, bounds.origin.y + (bounds.size.height - drawn.height) * 0.5f},
                drawn};
}

RoundedImageView::RoundedImageView(CGRect frame) : RoundedView(frame) { setUserInteractionEnabled(false); }

RoundedImageView::RoundedImageView(const Ref<UIImage>& image)
    : RoundedImageView(CGRect{{0, 0}, image ? image->size() : CGSize{}}) {
  setImage(image);
}

void RoundedImageView::setImage(const Ref<UIImage>& image) {
  image_ = image;
  setNeedsDisplay();
}

void RoundedImageView::setMaintainAspectRatio(bool maintain) {
  maintainAspectRatio_ = maintain;
  setNeedsDisplay();
}

void RoundedImageView::setEditable(bool editable) {
  editable_ = editable;
  setNeedsLayout();
}

void RoundedImageView::drawInnerContent() {
  RoundedView::drawInnerContent();
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || !image_) return;
  image_->drawInRect(*context, maintainAspectRatio_ ? aspectCoverRect(image_->size(), bounds()) : bounds());
}

void RoundedImageView::layoutSubviews() {
  // Built once and then reused. The copy comes from makeSibling, so the strip is itself a
  // RoundedImageView, without an image and not editable.
  if (editable_ && !editView_) {
    const CGFloat width = bounds().size.width;
    editView_ = copyWithFillColor(UIColor::colorWithWhiteAlpha(0, 0.7f));
    // The copy starts with this view's mask and frame, so both are replaced.
    editView_->setRoundedCorners(kRoundedCornersBottom);
    editView_->setFrame(CGRect{{0, bounds().size.height - kEditStripHeight}, {width, kEditStripHeight}});
    editLabel_ = makeRef<UILabel>(CGRect{{0, 0}, {width, kEditStripHeight}});
    editLabel_->setText(NSLocalizedString("Edit", ""));
    editLabel_->setFont(UIFont::boldSystemFontOfSize(12));
    editLabel_->setTextColor(UIColor::whiteColor());
    editLabel_->setBackgroundColor(UIColor::clearColor());
    editLabel_->setTextAlignment(UITextAlignment::center);
    editView_->addSubview(editLabel_);
    addSubview(editView_);
  }
  // A strip that has been built stays a subview; leaving edit mode takes only its alpha to 0.
  if (editView_) {
    UIView::beginAnimationsContext("EditLabelAnimation"_ns, nullptr);
    editView_->setAlpha(editable_ ? 1 : 0);
    UIView::commitAnimations();
  }
}

BOPBOP_REGISTER(RoundedImageView) {}
