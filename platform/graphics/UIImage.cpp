/*
 * Makes images from bitmaps, encoded bytes or files, and draws them upright in a context with its
 * origin at the top left. The factories lead to imageWithCGImage, which holds the nil checks.
 * Drawing combines three spaces: stored pixels, upright pixels (after orientationTransform) and
 * points (upright pixels divided by the scale). Caps are measured in the upright picture, so
 * drawInRect splits that picture into spans and maps each back to stored pixels to cut it out.
 */
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/ImageFile.h"
#include "platform/graphics/JPEGCodec.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// EXIF's orientation values by UIImageOrientation.
constexpr int kExifOrientations[] = {1, 3, 8, 6, 2, 4, 5, 7};

// The position in the table is the orientation: tag 6 stands at index 3, which is right. A value
// that is not in the table, such as 0, counts as up.
UIImageOrientation orientationFromExif(int exif) {
  for (int i = 0; i < 8; ++i)
    if (kExifOrientations[i] == exif) return UIImageOrientation(i);
  return UIImageOrientation::up;
}

// These four swap width and height, so sizes must be exchanged before they describe the upright
// picture.
bool turnsSideways(UIImageOrientation orientation) {
  return orientation == UIImageOrientation::left || orientation == UIImageOrientation::right ||
         orientation == UIImageOrientation::leftMirrored || orientation == UIImageOrientation::rightMirrored;
}

// One axis of a stretchable image: a fixed cap, the one stretched pixel and the fixed rest, or
// the whole axis scaled when there is no cap. Sources in upright pixels, targets in points.
struct CapSpan {
  CGFloat source, sourceLength, targetStart, target;
};

// Splits one axis into at most three spans. With 3 pixels, a cap of 1, scale 1 and a length of 7
// from 0, source pixel 0 covers 0 to 1, pixel 1 stretches over 1 to 6, and pixel 2 covers 6 to 7.
std::vector<CapSpan> capSpans(CGFloat pixels, CGFloat start, CGFloat length, CGFloat capPixels, CGFloat scale) {
  // The cap must leave a pixel to stretch: a cap of 3 on 3 pixels scales the whole axis instead.
  if (capPixels <= 0 || capPixels + 1 > pixels) return {{0, pixels, start, length}};
  CGFloat endPixels = pixels - capPixels - 1;
  CGFloat capPoints = capPixels / scale, endPoints = endPixels / scale;
  // A target narrower than both caps squeezes them and leaves the middle out.
  CGFloat squeeze = std::min(CGFloat(1), length / (capPoints + endPoints));
  // Caps of 10 and 20 points in a length of 15 are halved to 5 and 10, which leaves a middle of 0.
  // The cap is positive here, so the division above has no zero divisor.
  capPoints *= squeeze, endPoints *= squeeze;
  CGFloat middle = length - capPoints - endPoints;
  std::vector<CapSpan> spans;
  // Empty spans are dropped, such as the end when the stretched pixel is the last one. Drawing
  // later divides by sourceLength, so none may be zero.
  for (CapSpan span : {CapSpan{0, capPixels, start, capPoints}, CapSpan{capPixels, 1, start + capPoints, middle},
                       CapSpan{capPixels + 1, endPixels, start + capPoints + middle, endPoints}})
    if (span.sourceLength > 0 && span.target > 0) spans.push_back(span);
  return spans;
}

}  // namespace

// The negated test also refuses a NaN scale. The other methods can therefore divide by the scale
// without checking it.
Ref<UIImage> UIImage::imageWithCGImage(Ref<CGImage> image, CGFloat scale, UIImageOrientation orientation) {
  if (!image || !(scale > 0)) return nullptr;
  return Ref<UIImage>(new UIImage(std::move(image), scale, orientation));
}

Ref<UIImage> UIImage::imageWithData(const uint8_t* bytes, size_t size) {
  if (PNGCodec::isPNG(bytes, size)) return imageWithCGImage(PNGCodec::decode(bytes, size));
  // Whatever lacks the PNG signature is tried as JPEG. If no image comes out, imageWithCGImage
  // turns that into nil.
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
  // The image was made just above and nobody else holds it yet, so changing its scale here cannot
  // surprise another user.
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

// The entries are a, b, c, d, tx, ty, with x' = a*x + c*y + tx and y' = b*x + d*y + ty. For left
// this gives x' = y and y' = w - x, so the stored top right corner (w, 0) lands at (0, 0). The
// translations bring the turned picture back to non-negative coordinates.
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
  // Caps are kept in points and the spans count pixels: a cap of 5 at scale 2 covers 10 pixels.
  std::vector<CapSpan> columns = capSpans(pixels.width, rect.minX(), rect.width(), CGFloat(leftCapWidth_) * scale_, scale_);
  std::vector<CapSpan> rows = capSpans(pixels.height, rect.minY(), rect.height(), CGFloat(topCapHeight_) * scale_, scale_);
  CGAffineTransform orientation = orientationTransform();
  if (columns.size() == 1 && rows.size() == 1) {
    // concat applies the left transform first: turn upright, scale to the target size, then move
    // to the rectangle's corner.
    CGAffineTransform toRect = orientation.concat(CGAffineTransform::scale(rect.width() / pixels.width, rect.height() / pixels.height))
                                   .concat(CGAffineTransform::translation(rect.minX(), rect.minY()));
    context.drawImageMapped(*image_, toRect, &rect, false);
    return;
  }
  // Each part is cut out first, so that stretching one pixel does not blend in its neighbours.
  CGAffineTransform uprightToStored = orientation.inverted();
  for (const CapSpan& column : columns)
    for (const CapSpan& row : rows) {
      // Turning can swap which corner is the smaller one, hence the min and abs below. With 3 by 2
      // stored pixels turned right, the upright pixel from (0, 0) to (1, 1) maps to (0, 2) and (1,
      // 1), so the cut starts at x = 0, y = 1. Rounding removes float noise from the inverse.
      CGPoint a = uprightToStored.apply({column.source, row.source});
      CGPoint b = uprightToStored.apply({column.source + column.sourceLength, row.source + row.sourceLength});
      int x = int(std::lround(std::min(a.x, b.x))), y = int(std::lround(std::min(a.y, b.y)));
      Ref<CGImage> part = CGImage::createWithImageInRect(*image_, x, y, int(std::lround(std::abs(b.x - a.x))),
                                                         int(std::lround(std::abs(b.y - a.y))));
      if (!part) continue;
      // The part's own pixels start at (0, 0), so they are first moved back to their place in the
      // stored image. They are then turned upright, shifted so that the span starts at zero,
      // stretched, and moved to the target. Changing this order would turn or stretch about the
      // wrong point.
      CGAffineTransform toArea = CGAffineTransform::translation(CGFloat(x), CGFloat(y))
                                     .concat(orientation)
                                     .concat(CGAffineTransform::translation(-column.source, -row.source))
                                     .concat(CGAffineTransform::scale(column.target / column.sourceLength, row.target / row.sourceLength))
                                     .concat(CGAffineTransform::translation(column.targetStart, row.targetStart));
      CGRect area = CGRectMake(column.targetStart, row.targetStart, column.target, row.target);
      context.drawImageMapped(*part, toArea, &area, false);
    }
}

// Returns a new object over the same bitmap, so the caps do not affect other holders of this
// image. Negative caps count as 0.
Ref<UIImage> UIImage::stretchableImageWithLeftCapWidthTopCapHeight(int leftCapWidth, int topCapHeight) const {
  Ref<UIImage> image(new UIImage(image_, scale_, orientation_));
  image->leftCapWidth_ = std::max(leftCapWidth, 0);
  image->topCapHeight_ = std::max(topCapHeight, 0);
  return image;
}

// Saving and restoring the state confines the blend mode and alpha to this one draw.
void UIImage::drawInRectBlendModeAlpha(CGContext& context, const CGRect& rect, CGBlendMode mode, CGFloat alpha) const {
  context.saveGState();
  context.setBlendMode(mode);
  context.setAlpha(alpha);
  drawInRect(context, rect);
  context.restoreGState();
}

void UIImage::drawAtPoint(CGContext& context, CGPoint point) const { drawInRect(context, {point, size()}); }

void UIImage::drawAsPatternInRect(CGContext& context, const CGRect& rect) const {
  // The transform has no translation to the rectangle; adding one would make the tiles start at
  // its corner instead of the origin.
  CGAffineTransform tile = orientationTransform().concat(CGAffineTransform::scale(1 / scale_, 1 / scale_));
  context.drawImageMapped(*image_, tile, &rect, true);
}

std::vector<uint8_t> UIImagePNGRepresentation(const UIImage& image) { return PNGCodec::encode(*image.cgImage()); }

std::vector<uint8_t> UIImageJPEGRepresentation(const UIImage& image, CGFloat quality) {
  // The orientation indexes the table directly, so the table must keep the order of the enum.
  return JPEGCodec::encode(*image.cgImage(), quality, kExifOrientations[int(image.imageOrientation())]);
}

// Known by name: interface files and key-value coding set images, and libraries add class
// operations to it and probe for them.
BOPBOP_REGISTER(UIImage) {}
