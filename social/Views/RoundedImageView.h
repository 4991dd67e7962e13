#pragma once
// A rounded rectangle that draws an image inside its outline, stretched or covering the view with
// its aspect kept, and while editable shows an "Edit" strip along its bottom.

#include "platform/graphics/UIImage.h"
#include "platform/ui/UILabel.h"
#include "social/Views/RoundedView.h"

class RoundedImageView : public RoundedView {
  BOPBOP_CLASS(RoundedImageView, RoundedView)

  static constexpr CGFloat kEditStripHeight = 15;

  RoundedImageView() : RoundedImageView(CGRect{}) {}
  explicit RoundedImageView(CGRect frame);
  explicit RoundedImageView(const Ref<UIImage>& image);

  const Ref<UIImage>& image() const noexcept { return image_; }
  void setImage(const Ref<UIImage>& image);
  bool maintainAspectRatio() const noexcept { return maintainAspectRatio_; }
  void setMaintainAspectRatio(bool maintain);
  bool editable() const noexcept { return editable_; }
  void setEditable(bool editable);
  const Ref<RoundedView>& editView() const noexcept { return editView_; }

  void drawInnerContent() override;
  void layoutSubviews() override;

 protected:
  Ref<RoundedView> makeSibling(CGRect frame) const override { return makeRef<RoundedImageView>(frame); }

 private:
  Ref<UIImage> image_;
  bool maintainAspectRatio_ = false;
  bool editable_ = false;
  Ref<UILabel> editLabel_;
  Ref<RoundedView> editView_;
};

// The rectangle an image of `size` takes to cover `bounds` with its aspect kept, centred.
CGRect aspectCoverRect(CGSize size, CGRect bounds);
