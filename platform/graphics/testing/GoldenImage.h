#pragma once
// For tests that compare a picture with a golden PNG in the source tree: the file's path, the
// tolerance, and the whole check (BOPBOP_WRITE_GOLDEN=1 writes the file afresh instead of reading it).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/PNGCodec.h"
#include "platform/graphics/testing/ImageDifference.h"

inline constexpr double kGoldenTolerance = 0.005;

// `folder` is relative to the source tree, e.g. "platform/ui/testdata".
inline std::string goldenFilePath(const std::string& folder, const std::string& name) {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  return std::string(source ? source : ".") + "/" + folder + "/" + name;
}

// Straight-alpha RGBA, top row first, against the file at `path`; `write` stores the picture there.
inline void expectRGBAMatchesGolden(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, const std::string& path,
                                    const std::function<bool(const std::string&)>& write) {
  if (std::getenv("BOPBOP_WRITE_GOLDEN")) {
    ASSERT_TRUE(write(path)) << path;
  }
  const Ref<CGImage> golden = PNGCodec::decodeFile(path);
  ASSERT_TRUE(golden) << path;
  ASSERT_EQ(golden->width(), width) << path;
  ASSERT_EQ(golden->height(), height) << path;
  EXPECT_LE(differingShare(rgba, golden->rgbaBytes(AlphaLayout::straight), size_t(width) * size_t(height)), kGoldenTolerance)
      << path;
}
