#pragma once
// A view that shows an image stretched over its bounds (the highlighted image while
// highlighted, when it has one). It takes no touches unless told to.

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIView.h"

class UIImageView : public UIView {
  BOPBOP_CLASS(UIImageView, UIView)

  UIImageView() : UIImageView(CGRect{}) {}
  explicit UIImageView(CGRect frame);
  // Framed at the origin with the image's size.
  explicit UIImageView(const Ref<UIImage>& image);

  Ref<UIImage> image() const { return image_; }
  void setImage(const Ref<UIImage>& image);
  Ref<UIImage> highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(const Ref<UIImage>& image);
  bool isHighlighted() const noexcept { return highlighted_; }
  void setHighlighted(bool highlighted);

  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;

 private:
  Ref<UIImage> image_;
  Ref<UIImage> highlightedImage_;
  bool highlighted_ = false;
};
