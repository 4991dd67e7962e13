#pragma once
// For tests: PNG bytes of a small picture in one colour, as a server would send them.

#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"

inline std::string testPNGBytes(int width, int height, CGColor colour = {1, 0, 0, 1}) {
  Ref<CGContext> context = CGContext::createBitmap(width, height, CGColorModel::rgba);
  context->setFillColor(colour);
  context->fillRect(CGRect{{0, 0}, {CGFloat(width), CGFloat(height)}});
  std::vector<uint8_t> bytes = UIImagePNGRepresentation(*UIImage::imageWithCGImage(context->createImage()));
  return std::string(bytes.begin(), bytes.end());
}
