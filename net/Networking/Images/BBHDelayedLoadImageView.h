#pragma once
// An image view made from a URL text and a default image: it loads the image once per text for
// the whole process (until a memory warning) and fits itself into its rectangle, keeping the
// image's aspect and the rectangle's top-left corner.

#include <string>

#include "net/Networking/Images/ImageRequest.h"
#include "net/Networking/Images/MemoryWarningImageCache.h"
#include "platform/ui/UIImageView.h"

class BBHDelayedLoadImageView : public UIImageView, public ImageRequestDelegate {
  BOPBOP_CLASS(BBHDelayedLoadImageView, UIImageView)

  using UIImageView::UIImageView;
  static Ref<BBHDelayedLoadImageView> delayedImageViewWithFrameUrlStringDefaultImage(CGRect frame, const Ref<NSString>& urlString,
                                                                                    const Ref<UIImage>& defaultImage);
  // Images by the URL text they were asked for.
  static MemoryWarningImageCache& diImageCache();

  void beginLoadingImageFromUrlString(const Ref<NSString>& urlString);
  // Without an image of some height the frame is the rectangle itself.
  void fitToRect();
  CGRect fitInRect() const noexcept { return fitInRect_; }
  void setFitInRect(CGRect rect) noexcept { fitInRect_ = rect; }
  const Ref<ImageRequest>& imageRequest() const noexcept { return imageRequest_; }

  void imageRequestReceivedImage(ImageRequest* request, UIImage* image) override;
  void imageRequestFailedWithError(ImageRequest* request, NSError* error) override;

 private:
  CGRect fitInRect_{};
  Ref<ImageRequest> imageRequest_;
  std::string urlString_;
};
