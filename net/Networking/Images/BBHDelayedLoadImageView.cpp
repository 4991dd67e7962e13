/*
 * Looks the URL text up in the shared table first; on a miss the view shows the default image and
 * an ImageRequest is started with the view as its delegate. A received image goes into the view
 * and the table, and the frame is fitted again for its aspect. Either callback clears
 * imageRequest_, so a null one means no load is pending.
 */
#include "net/Networking/Images/BBHDelayedLoadImageView.h"

#include "net/Networking/Additions/KNExtras.h"
#include "platform/runtime/ClassBuilder.h"

MemoryWarningImageCache& BBHDelayedLoadImageView::diImageCache() {
  static MemoryWarningImageCache cache;  // main thread only
  return cache;
}

Ref<BBHDelayedLoadImageView> BBHDelayedLoadImageView::delayedImageViewWithFrameUrlStringDefaultImage(
    CGRect frame, const Ref<NSString>& urlString, const Ref<UIImage>& defaultImage) {
  Ref<UIImage> cached = urlString ? diImageCache().imageForKey(urlString->utf8()) : nullptr;
  Ref<UIImage> image = cached ? cached : defaultImage;
  Ref<BBHDelayedLoadImageView> view = image ? makeRef<BBHDelayedLoadImageView>(image) : makeRef<BBHDelayedLoadImageView>(frame);
  // The rectangle must be set before fitToRect, which reads it and replaces whatever frame the
  // constructor gave.
  view->setFitInRect(frame);
  view->fitToRect();
  if (!cached) view->beginLoadingImageFromUrlString(urlString);
  return view;
}

void BBHDelayedLoadImageView::beginLoadingImageFromUrlString(const Ref<NSString>& urlString) {
  Ref<NSURL> url = KNExtras::safelyMakeURLFromString(urlString);
  if (!url) return;
  urlString_ = urlString->utf8();
  imageRequest_ = makeRef<ImageRequest>(url);
  imageRequest_->setDelegate(id(this));
  imageRequest_->fetch();
}

void BBHDelayedLoadImageView::fitToRect() {
  const CGRect rect = fitInRect_;
  const Ref<UIImage> shown = image();
  const CGSize size = shown ? shown->size() : CGSize{};
  if (size.height <= 0) {
    setFrame(rect);
    return;
  }
  // Tries the full height first and turns to the full width when that is too wide. In a 100 × 50
  // rectangle a 20 × 20 image gets 50 × 50; an 80 × 10 one would be 400 wide, so it becomes 100
  // wide and 50 × 100 / 400 = 12.5 high.
  CGFloat height = rect.size.height;
  CGFloat width = rect.size.height * size.width / size.height;
  if (width > rect.size.width) {
    height = rect.size.height * rect.size.width / width;
    width = rect.size.width;
  }
  setFrame(CGRect{rect.origin, CGSize{width, height}});
}

void BBHDelayedLoadImageView::imageRequestReceivedImage(ImageRequest*, UIImage* image) {
  Ref<BBHDelayedLoadImageView> self(this);
  setImage(Ref<UIImage>(image));
  // Stored under the text it was asked for: the request's URL may have become a disk copy's.
  diImageCache().setImageForKey(Ref<UIImage>(image), urlString_);
  fitToRect();
  imageRequest_ = nullptr;
}

void BBHDelayedLoadImageView::imageRequestFailedWithError(ImageRequest*, NSError*) {
  Ref<BBHDelayedLoadImageView> self(this);
  imageRequest_ = nullptr;
}

BOPBOP_REGISTER(BBHDelayedLoadImageView) {}
