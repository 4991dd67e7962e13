#pragma once
// The grouped table of the profile screens: its background is an image tiled over what is drawn
// ("knBackground.png" unless the caller gives another), and no program call scrolls it.

#include "platform/graphics/UIImage.h"
#include "platform/ui/UITableView.h"

class KNTableView : public UITableView {
  BOPBOP_CLASS(KNTableView, UITableView)

  KNTableView() : KNTableView(CGRect{}) {}
  explicit KNTableView(CGRect frame);

  void awakeFromNib();
  const Ref<UIImage>& backgroundImage() const noexcept { return backgroundImage_; }
  // Keeps the image and clears the background colour, so that the tiles show.
  void setBackgroundImage(const Ref<UIImage>& image);

  void setContentOffsetAnimated(CGPoint, bool) override {}
  void drawRect(CGRect rect) override;

 private:
  void loadBackgroundImage();

  Ref<UIImage> backgroundImage_;
};
