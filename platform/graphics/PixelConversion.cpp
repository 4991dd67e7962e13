/*
 * Converts pixel rows between RGBA bytes, premultiplied 0xAARRGGBB words and grey bytes, and tests
 * picture dimensions against the limits. Each row function handles one row of `width` pixels, so
 * callers deal with strides and row order themselves.
 */
#include "platform/graphics/PixelConversion.h"

namespace {

// Adding 127 rounds to the nearest value: 255 at alpha 128 gives 32767 / 255 = 128.
uint8_t premultiply(uint32_t value, uint32_t alpha) { return uint8_t((value * alpha + 127) / 255); }

uint8_t unpremultiply(uint32_t value, uint32_t alpha) {
  if (alpha == 0) return 0;
  uint32_t straight = (value * 255 + alpha / 2) / alpha;
  // A colour larger than its alpha is not valid premultiplied data and would overflow a byte: 200
  // at alpha 100 gives 510, held to 255.
  return uint8_t(straight > 255 ? 255 : straight);
}

}  // namespace

// The layout names the form wanted in `out`; the input words are taken as premultiplied.
void argb32RowToRGBA(const uint32_t* in, uint8_t* out, int width, AlphaLayout layout) {
  for (int i = 0; i < width; ++i, out += 4) {
    uint32_t pixel = in[i];
    uint32_t alpha = pixel >> 24, red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
    if (layout == AlphaLayout::straight && alpha != 255) {
      red = unpremultiply(red, alpha);
      green = unpremultiply(green, alpha);
      blue = unpremultiply(blue, alpha);
    }
    out[0] = uint8_t(red);
    out[1] = uint8_t(green);
    out[2] = uint8_t(blue);
    out[3] = uint8_t(alpha);
  }
}

// Here the layout describes `in`, and the words come out premultiplied either way.
void rgbaRowToARGB32(const uint8_t* in, uint32_t* out, int width, AlphaLayout layout) {
  for (int i = 0; i < width; ++i, in += 4) {
    uint32_t red = in[0], green = in[1], blue = in[2], alpha = in[3];
    if (layout == AlphaLayout::straight && alpha != 255) {
      red = premultiply(red, alpha);
      green = premultiply(green, alpha);
      blue = premultiply(blue, alpha);
    }
    out[i] = alpha << 24 | red << 16 | green << 8 | blue;
  }
}

void premultiplyRGBARow(uint8_t* row, int width) {
  for (int i = 0; i < width; ++i, row += 4) {
    uint32_t alpha = row[3];
    if (alpha == 255) continue;
    row[0] = premultiply(row[0], alpha);
    row[1] = premultiply(row[1], alpha);
    row[2] = premultiply(row[2], alpha);
  }
}

void argb32RowToGrey(const uint32_t* in, uint8_t* out, int width) {
  for (int i = 0; i < width; ++i) {
    uint32_t pixel = in[i];
    // The weights add up to 256, so white stays 255 after the shift; 128 rounds to nearest.
    out[i] = uint8_t((((pixel >> 16) & 0xff) * 77 + ((pixel >> 8) & 0xff) * 150 + (pixel & 0xff) * 29 + 128) >> 8);
  }
}

void greyRowToARGB32(const uint8_t* in, uint32_t* out, int width) {
  for (int i = 0; i < width; ++i) {
    uint32_t grey = in[i];
    out[i] = 0xff000000u | grey << 16 | grey << 8 | grey;
  }
}

bool isAcceptableImageSize(int64_t width, int64_t height) {
  // Both sides are bounded before they are multiplied, and the 64-bit parameters take unsigned
  // 32-bit header values without wrapping.
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}
