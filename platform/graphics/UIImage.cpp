#include "platform/graphics/UIImage.h"

#include "platform/graphics/ImageFile.h"
#include "platform/graphics/JPEGCodec.h"
#include "platform/graphics/PNGCodec.h"

namespace {

// EXIF's orientation values by UIImageOrientation.
constexpr int kExifOrientations[] = {1, 3, 8, 6, 2, 4, 5, 7};

UIImageOrientation orientationFromExif(int exif) {
  for (int i = 0; i < 8; ++i)
    if (kExifOrientations[i] == exif) return UIImageOrientation(i);
  return UIImageOrientation::up;
}

bool turnsSideways(UIImageOrientation orientation) {
  return orientation == UIImageOrientation::left || orientation == UIImageOrientation::right ||
         orientation == UIImageOrientation::leftMirrored || orientation == UIImageOrientation::rightMirrored;
}

}  // namespace

Ref<UIImage> UIImage::imageWithCGImage(Ref<CGImage> image, CGFloat scale, UIImageOrientation orientation) {
  if (!image || !(scale > 0)) return nullptr;
  return Ref<UIImage>(new UIImage(std::move(image), scale, orientation));
}

Ref<UIImage> UIImage::imageWithData(const uint8_t* bytes, size_t size) {
  if (PNGCodec::isPNG(bytes, size)) return imageWithCGImage(PNGCodec::decode(bytes, size));
  DecodedJPEG jpeg = JPEGCodec::decode(bytes, size);
  return imageWithCGImage(jpeg.image, 1, orientationFromExif(jpeg.exifOrientation));
}

Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
  auto bytes = readImageFile(path);
  if (!bytes) return nullptr;
  Ref<UIImage> image = imageWithData(*bytes);
  size_t slash = path.find_last_of('/');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  std::string stem = name.substr(0, name.find_last_of('.'));
  if (image && stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) image->scale_ = 2;
  return image;
}

CGSize UIImage::orientedPixelSize() const {
  CGFloat width = CGFloat(image_->width()), height = CGFloat(image_->height());
  return turnsSideways(orientation_) ? CGSize{height, width} : CGSize{width, height};
}

CGSize UIImage::size() const {
  CGSize pixels = orientedPixelSize();
  return {pixels.width / scale_, pixels.height / scale_};
}

CGAffineTransform UIImage::orientationTransform() const {
  CGFloat w = CGFloat(image_->width()), h = CGFloat(image_->height());
  switch (orientation_) {
    case UIImageOrientation::up: break;
    case UIImageOrientation::down: return {-1, 0, 0, -1, w, h};
    case UIImageOrientation::left: return {0, -1, 1, 0, 0, w};
    case UIImageOrientation::right: return {0, 1, -1, 0, h, 0};
    case UIImageOrientation::upMirrored: return {-1, 0, 0, 1, w, 0};
    case UIImageOrientation::downMirrored: return {1, 0, 0, -1, 0, h};
    case UIImageOrientation::leftMirrored: return {0, 1, 1, 0, 0, 0};
    case UIImageOrientation::rightMirrored: return {0, -1, -1, 0, h, w};
  }
  return {};
}

void UIImage::drawInRect(CGContext& context, const CGRect& rect) const {
  CGSize pixels = orientedPixelSize();
  CGAffineTransform toRect = orientationTransform()
                                 .concat(CGAffineTransform::scale(rect.width() / pixels.width, rect.height() / pixels.height))
                                 .concat(CGAffineTransform::translation(rect.minX(), rect.minY()));
  context.drawImageMapped(*image_, toRect, &rect, false);
}

void UIImage::drawInRectBlendModeAlpha(CGContext& context, const CGRect& rect, CGBlendMode mode, CGFloat alpha) const {
  context.saveGState();
  context.setBlendMode(mode);
  context.setAlpha(alpha);
  drawInRect(context, rect);
  context.restoreGState();
}

void UIImage::drawAtPoint(CGContext& context, CGPoint point) const { drawInRect(context, {point, size()}); }

void UIImage::drawAsPatternInRect(CGContext& context, const CGRect& rect) const {
  CGAffineTransform tile = orientationTransform().concat(CGAffineTransform::scale(1 / scale_, 1 / scale_));
  context.drawImageMapped(*image_, tile, &rect, true);
}

std::vector<uint8_t> UIImagePNGRepresentation(const UIImage& image) { return PNGCodec::encode(*image.cgImage()); }

std::vector<uint8_t> UIImageJPEGRepresentation(const UIImage& image, CGFloat quality) {
  return JPEGCodec::encode(*image.cgImage(), quality, kExifOrientations[int(image.imageOrientation())]);
}
