/*
 * Checks that the identifier is stable within one temporary home, differs in another and replaces
 * unusable file contents.
 */
#include "platform/net/DeviceIdentifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/TemporaryHome.h"

TEST(DeviceIdentifier, IsAUUIDKeptInTheHome) {
  Ref<NSString> first;
  {
    TemporaryHome home;
    first = DeviceIdentifier::uniqueIdentifier();
    EXPECT_TRUE(NSUUID::UUIDWithUUIDString(textOf(first)));
    // The second call must read the file back, as another random UUID would differ.
    EXPECT_TRUE(first->isEqual(DeviceIdentifier::uniqueIdentifier().get()));
  }
  TemporaryHome other;
  EXPECT_FALSE(first->isEqual(DeviceIdentifier::uniqueIdentifier().get()));
}

TEST(DeviceIdentifier, AFileThatHoldsNoUUIDIsReplaced) {
  TemporaryHome home;
  // An ofstream creates no directories, so without this the bad file would not be written.
  std::filesystem::create_directories(home.file("Library"));
  { std::ofstream(home.file("Library/DeviceIdentifier")) << "not an identifier\n"; }
  Ref<NSString> made = DeviceIdentifier::uniqueIdentifier();
  EXPECT_TRUE(NSUUID::UUIDWithUUIDString(textOf(made)));
  EXPECT_TRUE(made->isEqual(DeviceIdentifier::uniqueIdentifier().get()));
}
