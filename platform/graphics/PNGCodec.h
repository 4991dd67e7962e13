#pragma once
// PNG files to and from bitmaps (libpng's simplified interface).
//
// Decoding gives an RGBA image whatever the file holds (grey, palette, 16-bit, transparency
// chunks). Encoding writes 8-bit RGBA with straight alpha, or 8-bit grey for grey images.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/CGImage.h"

enum class RowOrder { topFirst, bottomFirst };

class PNGCodec {
 public:
  static bool isPNG(const uint8_t* bytes, size_t size);
  // Nil for anything that is not a whole, sane PNG.
  static Ref<CGImage> decode(const uint8_t* bytes, size_t size);
  static Ref<CGImage> decodeFile(const std::string& path);

  static std::vector<uint8_t> encode(const CGImage& image);
  // RGBA pixels of the given alpha layout; `bottomFirst` suits a GL framebuffer read-back.
  // Empty on failure.
  static std::vector<uint8_t> encodeRGBA(const uint8_t* rgba, int width, int height, size_t bytesPerRow,
                                         AlphaLayout layout, RowOrder order = RowOrder::topFirst);
  static bool writeRGBAFile(const std::string& path, const uint8_t* rgba, int width, int height,
                            size_t bytesPerRow, AlphaLayout layout, RowOrder order = RowOrder::topFirst);
};
