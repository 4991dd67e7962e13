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

// A PNG read in two steps: the header first, so that the caller can place the pixels (a texture
// puts them straight into its padded upload buffer), then the pixels as 8-bit RGBA.
class PNGReader {
 public:
  // Not ok() for anything that is not a PNG of an acceptable size.
  PNGReader(const uint8_t* bytes, size_t size);
  ~PNGReader();
  PNGReader(const PNGReader&) = delete;
  PNGReader& operator=(const PNGReader&) = delete;

  bool ok() const { return ok_; }
  int width() const;
  int height() const;
  // Rows top first, `bytesPerRow` apart; only the image's own pixels of each row are written.
  // False when the pixel data is broken. Once only.
  bool readRGBA(uint8_t* pixels, size_t bytesPerRow, AlphaLayout layout);

 private:
  struct State;
  State* state_;
  bool ok_ = false;
};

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
