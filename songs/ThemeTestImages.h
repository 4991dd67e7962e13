#pragma once
// For the theme tests: a small grey JPEG file, told apart from others by its size.

#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/JPEGCodec.h"

inline void writeTestJPEG(const std::string& path, int width, int height) {
  std::vector<uint8_t> pixels(size_t(width * height * 4), 160);
  Ref<CGImage> image = CGImage::createWithRGBA(pixels.data(), width, height, size_t(width * 4), AlphaLayout::straight);
  std::vector<uint8_t> bytes = JPEGCodec::encode(*image, 0.9f);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
