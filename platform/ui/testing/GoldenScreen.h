#pragma once
// For tests that compare the composed screen with a PNG in platform/ui/testdata: the share of
// pixels whose channels differ by more than 2, and the whole check (BOPBOP_WRITE_GOLDEN=1 writes
// the file afresh instead of reading it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/PNGCodec.h"
#include "platform/graphics/testing/ImageDifference.h"
#include "platform/ui/UICompositor.h"

// Pixels that differ by more than 2 in a channel, as a share of all pixels.
inline double differingShare(const GLFrame& frame, const std::vector<uint8_t>& rgba) {
  return differingShare(frame.rgba, rgba, size_t(frame.width * frame.height));
}

inline std::string goldenPath(const std::string& name) {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  return std::string(source ? source : ".") + "/platform/ui/testdata/" + name;
}

inline constexpr double kGoldenTolerance = 0.005;

// The last composed screen against the golden file `name`.
inline void expectScreenMatchesGolden(UICompositor& compositor, const std::string& name) {
  const GLFrame frame = compositor.readFrame();
  const std::string path = goldenPath(name);
  if (std::getenv("BOPBOP_WRITE_GOLDEN")) {
    ASSERT_TRUE(compositor.writeScreenshot(path));
  }
  const Ref<CGImage> file = PNGCodec::decodeFile(path);
  ASSERT_TRUE(file) << path;
  ASSERT_EQ(file->width(), frame.width);
  EXPECT_LE(differingShare(frame, file->rgbaBytes(AlphaLayout::straight)), kGoldenTolerance) << name;
}
