#pragma once
// A rectangle of a shared texture (an atlas cell): coordinates 0..1 cover exactly its pixels.

#include "platform/graphics/CGGeometry.h"
#include "scene/BBHTexture.h"

class BBHRegionTexture : public BBHTexture {
  BOPBOP_CLASS(BBHRegionTexture, BBHTexture)

  // Shares the texture's record and path; the region starts empty.
  explicit BBHRegionTexture(const BBHTexture& texture);

  // In pixels of the image, origin top left.
  CGRect region() const noexcept { return region_; }
  void setRegion(CGRect region) noexcept { region_ = region; }

  void bind() override;
  void unbind() override;
  // The region's; size() stays the whole image's.
  float width() const override { return region_.size.width; }
  float height() const override { return region_.size.height; }

 private:
  CGRect region_{};
};
