#pragma once
// The image object that the UI, textures and caches share: a bitmap with a scale (pixels per
// point) and an orientation saying how the stored pixels turn to stand upright.
//
// Drawing follows views: y down (a context with a top-left origin), the image upright whatever
// its orientation. Decoded JPEG files take their EXIF orientation; a file named "…@2x.png" has
// scale 2.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGImage.h"
#include "platform/runtime/NSObject.h"

enum class UIImageOrientation { up = 0, down, left, right, upMirrored, downMirrored, leftMirrored, rightMirrored };

class UIImage : public NSObject {
  BOPBOP_CLASS(UIImage, NSObject)

 public:
  // Nil without an image or with a scale that is not positive.
  static Ref<UIImage> imageWithCGImage(Ref<CGImage> image, CGFloat scale = 1,
                                       UIImageOrientation orientation = UIImageOrientation::up);
  // PNG or JPEG bytes; nil for anything else.
  static Ref<UIImage> imageWithData(const uint8_t* bytes, size_t size);
  static Ref<UIImage> imageWithData(const std::vector<uint8_t>& bytes) { return imageWithData(bytes.data(), bytes.size()); }
  static Ref<UIImage> imageWithContentsOfFile(const std::string& path);

  const Ref<CGImage>& cgImage() const { return image_; }
  CGFloat scale() const { return scale_; }
  UIImageOrientation imageOrientation() const { return orientation_; }
  CGSize size() const;  // in points, upright

  // A copy that stretches only the pixel after each cap (in points; 0 scales that axis whole).
  Ref<UIImage> stretchableImageWithLeftCapWidthTopCapHeight(int leftCapWidth, int topCapHeight) const;
  int leftCapWidth() const { return leftCapWidth_; }
  int topCapHeight() const { return topCapHeight_; }

  void drawInRect(CGContext& context, const CGRect& rect) const;
  void drawInRectBlendModeAlpha(CGContext& context, const CGRect& rect, CGBlendMode mode, CGFloat alpha) const;
  void drawAtPoint(CGContext& context, CGPoint point) const;
  // Tiles the rectangle with the image at its size, the tiles lined up on the user space origin.
  void drawAsPatternInRect(CGContext& context, const CGRect& rect) const;

  // Stored pixels (y down) → the upright picture of pixel size orientedPixelSize().
  CGAffineTransform orientationTransform() const;
  CGSize orientedPixelSize() const;

 private:
  UIImage(Ref<CGImage> image, CGFloat scale, UIImageOrientation orientation)
      : image_(std::move(image)), scale_(scale), orientation_(orientation) {}

  Ref<CGImage> image_;
  CGFloat scale_;
  UIImageOrientation orientation_;
  int leftCapWidth_ = 0;
  int topCapHeight_ = 0;
};

// The stored pixels as PNG: like the platform's, the file does not keep the orientation.
std::vector<uint8_t> UIImagePNGRepresentation(const UIImage& image);
// JPEG at a quality from 0 to 1, the orientation kept in its EXIF tag.
std::vector<uint8_t> UIImageJPEGRepresentation(const UIImage& image, CGFloat quality);
