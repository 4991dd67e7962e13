/*
 * Writes a read-back frame as a PNG from a copy, so the caller's pixels keep their alpha.
 */
#include "platform/gl/GLFrameFile.h"

#include "platform/graphics/PNGCodec.h"

bool writeFramePNG(const GLFrame& frame, const std::string& path) {
  if (frame.empty()) return false;
  std::vector<uint8_t> opaque = frame.rgba;
  // Alpha is the fourth byte of each RGBA pixel.
  for (size_t alpha = 3; alpha < opaque.size(); alpha += 4) opaque[alpha] = 255;
  return PNGCodec::writeRGBAFile(path, opaque.data(), frame.width, frame.height, frame.rowBytes(),
                                 AlphaLayout::straight);
}
