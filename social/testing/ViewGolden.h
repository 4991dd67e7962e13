#pragma once
// For social tests: a view drawn headless (its layer tree rendered with Cairo) against a PNG in
// social/testdata; BOPBOP_WRITE_GOLDEN=1 writes the file afresh instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/graphics/PNGCodec.h"
#include "platform/graphics/testing/ImageDifference.h"
#include "platform/ui/CGImageFromView.h"
#include "platform/ui/UIView.h"

inline void expectViewMatchesGolden(UIView& view, const std::string& name) {
  view.layoutIfNeeded();
  Ref<CGImage> drawn = CGImageFromView(&view);
  ASSERT_TRUE(drawn);
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  const std::string path = std::string(source ? source : ".") + "/social/testdata/" + name;
  const std::vector<uint8_t> rgba = drawn->rgbaBytes(AlphaLayout::straight);
  if (std::getenv("BOPBOP_WRITE_GOLDEN")) {
    ASSERT_TRUE(PNGCodec::writeRGBAFile(path, rgba.data(), drawn->width(), drawn->height(), size_t(drawn->width()) * 4, AlphaLayout::straight));
  }
  Ref<CGImage> golden = PNGCodec::decodeFile(path);
  ASSERT_TRUE(golden) << path;
  ASSERT_EQ(golden->width(), drawn->width());
  ASSERT_EQ(golden->height(), drawn->height());
  EXPECT_LE(differingShare(rgba, golden->rgbaBytes(AlphaLayout::straight), size_t(drawn->width()) * size_t(drawn->height())),
            0.005)
      << name;
}
