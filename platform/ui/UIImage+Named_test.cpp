/*
 * Writes a small PNG into a temporary main bundle and checks lookup, sharing, misses and reloading
 * after a memory warning.
 */
#include "platform/ui/UIImage+Named.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/NSBundle.h"
#include "platform/graphics/PNGCodec.h"
#include "platform/ui/UIInjection.h"
#include "platform/ui/testing/UITestScope.h"

namespace {

TEST(UIImageNamed, ImagesOfTheBundleAreSharedUntilAMemoryWarning) {
  UITestScope scope;
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("bundle-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  // Six opaque red pixels of 4 bytes, written as 3 by 2 with rows of 3 × 4 = 12 bytes.
  const uint8_t red[4 * 6] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  ASSERT_TRUE(PNGCodec::writeRGBAFile((root / "button_bg.png").string(), red, 3, 2, 12, AlphaLayout::straight));
  NSBundle::setMainBundlePath(root.string());
  // The cache outlives a single test, so it is emptied before the first lookup.
  imageNamedCachePurge();

  const Ref<UIImage> image = imageNamed("button_bg.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), CGSizeMake(3, 2));
  EXPECT_EQ(imageNamed("button_bg.png"), image);  // shared
  EXPECT_EQ(imageNamed("button_bg")->size(), image->size());  // a PNG without its extension
  EXPECT_FALSE(imageNamed("missing.png"));
  EXPECT_FALSE(imageNamed(""));
  UIInjection::memoryWarning();
  // The first image is still held here, so the new one cannot have the same address by chance.
  EXPECT_NE(imageNamed("button_bg.png"), image);  // loaded afresh

  NSBundle::setMainBundlePath("");
  imageNamedCachePurge();
  std::filesystem::remove_all(root);
}

}  // namespace
