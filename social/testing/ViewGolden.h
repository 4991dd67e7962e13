#pragma once
// For social tests: a view drawn headless (its layer tree rendered with Cairo) against a PNG in
// social/testdata.

#include <string>

#include "platform/graphics/testing/GoldenImage.h"
#include "platform/ui/CGImageFromView.h"
#include "platform/ui/UIView.h"

inline void expectViewMatchesGolden(UIView& view, const std::string& name) {
  view.layoutIfNeeded();
  Ref<CGImage> drawn = CGImageFromView(&view);
  ASSERT_TRUE(drawn);
  const std::vector<uint8_t> rgba = drawn->rgbaBytes(AlphaLayout::straight);
  expectRGBAMatchesGolden(rgba, drawn->width(), drawn->height(), goldenFilePath("social/testdata", name),
                          [&](const std::string& path) {
                            return PNGCodec::writeRGBAFile(path, rgba.data(), drawn->width(), drawn->height(),
                                                           size_t(drawn->width()) * 4, AlphaLayout::straight);
                          });
}
