/*
 * Moves pixels between callers' byte rows and Cairo image surfaces. The create functions check the
 * size, allocate a surface, fill it row by row and hand it to adoptSurface, which makes the owning
 * image. Reading goes the other way, from surface rows into packed vectors. Both models use four
 * bytes a pixel inside, so a grey image differs only in its surface format and in the conversion
 * on the way out.
 */
#include "platform/graphics/CGImage.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace {

// Cairo reports failure through an error surface, not a null pointer, so the status has to be
// checked. Callers get null instead.
cairo_surface_t* newSurface(int width, int height, cairo_format_t format) {
  cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

// The stride is in bytes and chosen by Cairo, so the offset is added before the cast to pixels.
const uint32_t* surfaceRow(cairo_surface_t* surface, int y) {
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                           size_t(y) * size_t(cairo_image_surface_get_stride(surface)));
}

}  // namespace

Ref<CGImage> CGImage::createWithRGBA(const uint8_t* bytes, int width, int height, size_t bytesPerRow,
                                     AlphaLayout layout) {
  // Rows may be padded, so a bytesPerRow above the packed width is fine; a smaller one would make
  // rows overlap.
  if (!bytes || !isAcceptableImageSize(width, height) || bytesPerRow < size_t(width) * 4) return nullptr;
  cairo_surface_t* surface = newSurface(width, height, CAIRO_FORMAT_ARGB32);
  if (!surface) return nullptr;
  for (int y = 0; y < height; ++y)
    rgbaRowToARGB32(bytes + size_t(y) * bytesPerRow, const_cast<uint32_t*>(surfaceRow(surface, y)), width, layout);
  // Cairo must be told that the pixels were written behind its back, or it may go on using stale
  // cached content.
  cairo_surface_mark_dirty(surface);
  return adoptSurface(surface, CGColorModel::rgba);
}

Ref<CGImage> CGImage::createWithGrey(const uint8_t* bytes, int width, int height, size_t bytesPerRow) {
  if (!bytes || !isAcceptableImageSize(width, height) || bytesPerRow < size_t(width)) return nullptr;
  cairo_surface_t* surface = newSurface(width, height, CAIRO_FORMAT_RGB24);
  if (!surface) return nullptr;
  for (int y = 0; y < height; ++y)
    greyRowToARGB32(bytes + size_t(y) * bytesPerRow, const_cast<uint32_t*>(surfaceRow(surface, y)), width);
  cairo_surface_mark_dirty(surface);
  return adoptSurface(surface, CGColorModel::grey);
}

Ref<CGImage> CGImage::createWithImageInRect(const CGImage& image, int x, int y, int width, int height) {
  int left = std::max(x, 0), top = std::max(y, 0);
  // Adding in 64 bits keeps x + width from overflowing before it is cut to the image. For x = -2
  // and width 5, left is 0 and right is 3, so three columns remain.
  int right = std::min(int64_t(x) + width, int64_t(image.width_)), bottom = std::min(int64_t(y) + height, int64_t(image.height_));
  if (right <= left || bottom <= top) return nullptr;
  cairo_surface_flush(image.surface_);
  // The same format as the source lets the rows be copied raw, without conversion.
  cairo_surface_t* surface = newSurface(right - left, bottom - top, cairo_image_surface_get_format(image.surface_));
  if (!surface) return nullptr;
  for (int row = top; row < bottom; ++row)
    std::memcpy(const_cast<uint32_t*>(surfaceRow(surface, row - top)), surfaceRow(image.surface_, row) + left,
                size_t(right - left) * 4);
  cairo_surface_mark_dirty(surface);
  return adoptSurface(surface, image.model_);
}

// No reference is added: the image takes over the caller's and drops it in its destructor.
Ref<CGImage> CGImage::adoptSurface(cairo_surface_t* surface, CGColorModel model) {
  if (!surface) return nullptr;
  return Ref<CGImage>(new CGImage(surface, model));
}

CGImage::CGImage(cairo_surface_t* surface, CGColorModel model)
    : surface_(surface),
      model_(model),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)) {}

CGImage::~CGImage() { cairo_surface_destroy(surface_); }

std::vector<uint8_t> CGImage::pixelBytes() const {
  if (model_ == CGColorModel::rgba) return rgbaBytes(AlphaLayout::premultiplied);
  cairo_surface_flush(surface_);
  std::vector<uint8_t> bytes(size_t(width_) * size_t(height_));
  for (int y = 0; y < height_; ++y) argb32RowToGrey(surfaceRow(surface_, y), &bytes[size_t(y) * width_], width_);
  return bytes;
}

std::vector<uint8_t> CGImage::rgbaBytes(AlphaLayout layout) const {
  cairo_surface_flush(surface_);
  std::vector<uint8_t> bytes(size_t(width_) * size_t(height_) * 4);
  // One-row buffers reused for every grey row; they stay empty for rgba, whose rows convert
  // straight from the surface.
  std::vector<uint8_t> grey(model_ == CGColorModel::grey ? size_t(width_) : 0);
  std::vector<uint32_t> opaque(grey.size());
  for (int y = 0; y < height_; ++y) {
    const uint32_t* row = surfaceRow(surface_, y);
    if (model_ == CGColorModel::grey) {
      // Whatever colour was drawn into a grey bitmap, it leaves as grey.
      argb32RowToGrey(row, grey.data(), width_);
      greyRowToARGB32(grey.data(), opaque.data(), width_);
      row = opaque.data();
    }
    argb32RowToRGBA(row, &bytes[size_t(y) * width_ * 4], width_, layout);
  }
  return bytes;
}
