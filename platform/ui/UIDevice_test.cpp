/*
 * Checks that the identifier parses as a UUID, repeats within one home and differs in another.
 */
#include "platform/ui/UIDevice.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSUUID.h"
#include "platform/foundation/TemporaryHome.h"

namespace {

TEST(UIDevice, TheIdentifierIsMadeOnceAndKeptInTheHome) {
  std::string first;
  {
    TemporaryHome home;
    first = UIDevice::currentDevice()->uniqueIdentifier()->UTF8String();
    EXPECT_TRUE(NSUUID::UUIDWithUUIDString(first));
    EXPECT_EQ(UIDevice::currentDevice()->uniqueIdentifier()->UTF8String(), first);
  }
  // The first home's scope has ended, so this one has no stored identifier and a new one is made.
  TemporaryHome other;
  EXPECT_NE(UIDevice::currentDevice()->uniqueIdentifier()->UTF8String(), first);  // another device
  EXPECT_STREQ(UIDevice::currentDevice()->model()->UTF8String(), "iPhone");
}

}  // namespace
