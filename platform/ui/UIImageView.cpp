/*
 * Draws one of two images into the current context, stretched to the rectangle it is given. The
 * setters store their value and ask for display only where the picture may change, and drawRect:
 * makes the choice between the images.
 */
#include "platform/ui/UIImageView.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIGraphics.h"

UIImageView::UIImageView(CGRect frame) : UIView(frame) { setUserInteractionEnabled(false); }

UIImageView::UIImageView(const Ref<UIImage>& image) : UIImageView(CGRect{}) {
  image_ = image;
  // With no image the frame stays empty.
  if (image) setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
}

void UIImageView::setImage(const Ref<UIImage>& image) {
  if (image_ == image) return;
  image_ = image;
  // The frame is left as it is; a new image is stretched into it.
  setNeedsDisplay();
}

void UIImageView::setHighlightedImage(const Ref<UIImage>& image) {
  highlightedImage_ = image;
  if (highlighted_) setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  // Without a highlighted image both states show image_, so there is nothing to redraw.
  if (highlightedImage_) setNeedsDisplay();
}

// The image's own size, whatever room is offered; without an image the offered size comes back.
CGSize UIImageView::sizeThatFits(CGSize size) const { return image_ ? image_->size() : size; }

void UIImageView::drawRect(CGRect rect) {
  const Ref<UIImage>& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  if (CGContext* context = UIGraphicsGetCurrentContext(); context && shown) shown->drawInRect(*context, rect);
}

BOPBOP_REGISTER(UIImageView) {
  // Interface files make the view with its frame.
  cls.classMethod("initWithFrame:", [](CGRect frame) { return makeRef<UIImageView>(frame); });
  cls.property<&UIImageView::image, &UIImageView::setImage>("image", {.storage = PropertyStorage::Retain});
  cls.property<&UIImageView::isHighlighted, &UIImageView::setHighlighted>("highlighted", {.getter = "isHighlighted"});
}
