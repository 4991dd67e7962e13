#pragma once
// JPEG files to and from bitmaps (libjpeg-turbo), with the EXIF orientation tag.
//
// Orientations are EXIF's values 1 to 8 (1 = stored upright). Encoding drops alpha: colours are
// written as they are premultiplied, which is the picture over black.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/CGImage.h"

struct DecodedJPEG {
  Ref<CGImage> image;  // nil when the data is not a JPEG that we can read
  int exifOrientation = 1;
};

class JPEGCodec {
 public:
  static bool isJPEG(const uint8_t* bytes, size_t size);
  // RGB, grey and YCbCr files; CMYK files are refused.
  static DecodedJPEG decode(const uint8_t* bytes, size_t size);
  // quality from 0 (smallest) to 1 (best); the orientation tag is written when it is not 1.
  static std::vector<uint8_t> encode(const CGImage& image, float quality, int exifOrientation = 1);
};
