/*
 * Checks the lookup with real picture files in a temporary folder that serves as the hint bundle,
 * telling the pictures apart by their width.
 */
#include "net/Networking/Images/UIImage+VorUIImage.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "net/testing/TestImageBytes.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/Selector.h"
#include "platform/ui/UIApplication.h"

namespace {

// Opening with "wb" empties an existing file, so a second call replaces the picture under the same
// path.
void writePicture(const std::string& path, int width) {
  const std::string png = testPNGBytes(width, 2);
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  std::fwrite(png.data(), 1, png.size(), file);
  std::fclose(file);
}

TEST(VorUIImage, FindsImagesInTheHintBundleSplitAtTheFirstDot) {
  TemporaryHome folder;  // the hint bundle: the main bundle holds none of these
  writePicture(folder.file("icon.png"), 3);
  writePicture(folder.file("a.b.png"), 5);
  Ref<NSBundle> hint = NSBundle::bundleWithPath(folder.path());
  struct Case {
    const char* name;
    int width;  // 0: none
  };
  // "a.png" finds nothing although "a.b.png" exists, and "icon" has no type and does not match
  // "icon.png".
  for (const Case& each : {Case{"icon.png", 3}, Case{"a.b.png", 5}, Case{"a.png", 0}, Case{"icon", 0}}) {
    SCOPED_TRACE(each.name);
    Ref<UIImage> image = vorUIImageNamedWithBundleHint(each.name, hint);
    EXPECT_EQ(image ? int(image->size().width) : 0, each.width);
  }
  // With a null hint bundle only the lookup in the main bundle can succeed.
  EXPECT_EQ(vorUIImageNamedWithBundleHint("numbers.png", nullptr)->size().width > 0, true);  // the main bundle's first
  EXPECT_TRUE(UIImage::staticClass()->classMethod(Selector("vorUIImageNamed:withBundleHint:")));
}

// The file changes on disk from 7 to 9 wide under the same path. The old width shows the kept
// copy, and the new one shows that the memory warning dropped it.
TEST(VorUIImage, KeepsImagesUntilAMemoryWarning) {
  TemporaryHome folder;
  writePicture(folder.file("knKept.png"), 7);
  Ref<NSBundle> hint = NSBundle::bundleWithPath(folder.path());
  ASSERT_TRUE(vorUIImageNamedWithBundleHint("knKept.png", hint));
  writePicture(folder.file("knKept.png"), 9);
  EXPECT_EQ(vorUIImageNamedWithBundleHint("knKept.png", hint)->size().width, 7);
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(UIApplicationDidReceiveMemoryWarningNotification, nullptr);
  EXPECT_EQ(vorUIImageNamedWithBundleHint("knKept.png", hint)->size().width, 9);
}

}  // namespace
