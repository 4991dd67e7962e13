/*
 * Makes changed copies of images and leaves the source as it is. imageScaledToSize works on the
 * stored pixels in a bitmap context and applies orientation, scale and centring as a single
 * transform. The stretched and the faded copies go through drawnImage instead, which lets the
 * image draw itself into a temporary image context. Encoding and lookup by name are passed on to
 * the platform and the themed loader.
 */
#include "social/Views/UIImage+KNExtras.h"

#include <algorithm>
#include <cmath>

#include "net/Networking/Images/UIImage+VorUIImage.h"
#include "platform/foundation/NSBundle.h"
#include "platform/ui/UIGraphics.h"

namespace {

// Stored pixels (w × h) turned upright in the y-up space the transforms are written for.
CGAffineTransform orientationTransform(UIImageOrientation orientation, CGFloat w, CGFloat h) {
  // Each result has its lowest corner at 0, 0. For right with w 1600 and h 1200, the point (x, y)
  // goes to (y, 1600 - x), filling 1200 × 1600.
  switch (orientation) {
    case UIImageOrientation::down: return {-1, 0, 0, -1, w, h};
    case UIImageOrientation::left: return {0, 1, -1, 0, h, 0};
    case UIImageOrientation::right: return {0, -1, 1, 0, 0, w};
    default: return CGAffineTransform::identity();
  }
}

Ref<UIImage> drawnImage(CGSize size, const std::function<void(CGContext&)>& draw) {
  UIGraphicsBeginImageContext(size);
  CGContext* context = UIGraphicsGetCurrentContext();
  if (context) draw(*context);
  // The image must be taken before the context ends, and the end call runs even when nothing was
  // drawn, to balance the begin.
  Ref<UIImage> image = context ? UIGraphicsGetImageFromCurrentImageContext() : nullptr;
  UIGraphicsEndImageContext();
  return image;
}

}  // namespace

Ref<UIImage> imageScaledToSize(const UIImage& image, CGSize size) {
  const Ref<CGImage>& bitmap = image.cgImage();
  // Fractions are cut off for the bitmap, while the fitting below uses the size as given.
  const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
  Ref<CGContext> context = CGContext::createBitmap(width, height, bitmap->colorModel(), CGOrigin::bottomLeft);
  if (!context) return nullptr;
  const CGFloat w = CGFloat(bitmap->width()), h = CGFloat(bitmap->height());
  CGAffineTransform transform = orientationTransform(image.imageOrientation(), w, h);
  // The box around the four turned corners gives the upright size, with width and height swapped
  // for a quarter turn, without a case for each orientation.
  CGFloat minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (CGPoint corner : {CGPoint{0, 0}, CGPoint{w, 0}, CGPoint{0, h}, CGPoint{w, h}}) {
    const CGPoint p = transform.apply(corner);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // The smaller ratio makes the whole picture fit: 40 × 20 into 100 × 100 takes 2.5, not 5, and
  // becomes 100 × 50.
  const CGFloat scale = std::min(size.width / (maxX - minX), size.height / (maxY - minY));
  transform = transform.concat(CGAffineTransform::scale(scale, scale));
  // Added after the scale, so the margins are in target pixels; the 100 × 50 picture moves up by
  // 25.
  transform.tx += (size.width - (maxX - minX) * scale) * 0.5f;
  transform.ty += (size.height - (maxY - minY) * scale) * 0.5f;
  context->concatCTM(transform);
  // Drawn at its stored size, since the transform does the turning, scaling and placing.
  context->drawImage(CGRect{{0, 0}, {w, h}}, *bitmap);
  return UIImage::imageWithCGImage(context->createImage());
}

Ref<UIImage> imageScaledToSizeWithoutRotation(const UIImage& image, CGSize size) {
  // Filling the whole rectangle stretches the image when the aspects differ.
  return drawnImage(size, [&](CGContext& context) { image.drawInRect(context, CGRect{{0, 0}, size}); });
}

Ref<UIImage> imageWithAlpha(const UIImage& image, CGFloat alpha) {
  return drawnImage(image.size(), [&](CGContext& context) {
    image.drawInRectBlendModeAlpha(context, CGRect{{0, 0}, image.size()}, CGBlendMode::normal, alpha);
  });
}

std::vector<uint8_t> jpegRepresentationWithQuality(const UIImage& image, CGFloat quality) {
  return UIImageJPEGRepresentation(image, quality);
}

std::vector<uint8_t> pngRepresentation(const UIImage& image) { return UIImagePNGRepresentation(image); }

Ref<UIImage> libraryImageNamed(std::string_view name, const Class* cls) {
  return vorUIImageNamedWithBundleHint(name, NSBundle::bundleForClass(cls));
}
