#pragma once
// An immutable bitmap: RGBA with premultiplied alpha, or opaque 8-bit grey.
//
// The pixels stay in Cairo's own layout so that drawing an image costs no conversion; they are
// converted once, when bytes are asked for (pixelBytes, rgbaBytes).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/PixelConversion.h"
#include "platform/runtime/NSObject.h"

struct _cairo_surface;

enum class CGColorModel {
  rgba,  // 8 bits per channel, alpha last and premultiplied
  grey,  // 8 bits, no alpha
};

class CGImage : public NSObject {
 public:
  // Rows top first. Nil for a size of 0 or beyond isAcceptableImageSize.
  static Ref<CGImage> createWithRGBA(const uint8_t* bytes, int width, int height, size_t bytesPerRow,
                                     AlphaLayout layout);
  static Ref<CGImage> createWithGrey(const uint8_t* bytes, int width, int height, size_t bytesPerRow);
  // A copy of the pixels within the rectangle (clamped to the image); nil when nothing is left.
  static Ref<CGImage> createWithImageInRect(const CGImage& image, int x, int y, int width, int height);
  // Takes over a Cairo image surface (ARGB32 for rgba, RGB24 for grey) of this layer.
  static Ref<CGImage> adoptSurface(_cairo_surface* surface, CGColorModel model);
  ~CGImage() override;

  int width() const { return width_; }
  int height() const { return height_; }
  CGColorModel colorModel() const { return model_; }

  // Tightly packed, top row first: 4 bytes a pixel (premultiplied RGBA) or 1 (grey).
  std::vector<uint8_t> pixelBytes() const;
  // Always 4 bytes a pixel; grey comes out opaque.
  std::vector<uint8_t> rgbaBytes(AlphaLayout layout) const;

  _cairo_surface* cairoSurface() const { return surface_; }

 private:
  CGImage(_cairo_surface* surface, CGColorModel model);

  _cairo_surface* surface_;
  CGColorModel model_;
  int width_;
  int height_;
};
