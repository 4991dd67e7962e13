#include "platform/foundation/NSUserDefaults.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/TemporaryHome.h"

namespace {

TEST(NSUserDefaultsTest, ValuesSurviveAReload) {
  TemporaryHome home;
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setBoolForKey(true, "kBBHUserHasSeenTutorial");
  defaults->setIntegerForKey(12, "bootups");
  defaults->setFloatForKey(0.75f, "volume");
  defaults->setObjectForKey(NSDate::dateWithTimeIntervalSinceReferenceDate(86400), "lastDatePlayed");
  defaults->setObjectForKey(NSArray::arrayWithObjects({"a", 1}), "scores");
  ASSERT_TRUE(defaults->synchronize());
  NSUserDefaults::resetStandardUserDefaults();
  auto again = NSUserDefaults::standardUserDefaults();
  EXPECT_NE(again.get(), defaults.get());
  EXPECT_TRUE(again->boolForKey("kBBHUserHasSeenTutorial"));
  EXPECT_EQ(again->integerForKey("bootups"), 12);
  EXPECT_EQ(again->floatForKey("volume"), 0.75f);
  EXPECT_TRUE(again->objectForKey("lastDatePlayed")->isEqual(NSDate::dateWithTimeIntervalSinceReferenceDate(86400).get()));
  EXPECT_EQ(again->arrayForKey("scores")->count(), 2u);
  again->removeObjectForKey("bootups");
  NSUserDefaults::resetStandardUserDefaults();  // pending changes are written on the way out
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("bootups"));
}

TEST(NSUserDefaultsTest, PendingChangesAreWrittenAtNormalExit) {
  TemporaryHome home;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NSUserDefaults::standardUserDefaults()->setObjectForKey("saved at exit"_ns, "note");
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("note")->utf8(), "saved at exit");
}

TEST(NSUserDefaultsTest, TypedGettersConvertWhatTheyCan) {
  NSUserDefaults defaults;  // in memory
  defaults.registerDefaults(NSDictionary::dictionaryWithEntries({
      {"number", 3.75}, {"text", "42"}, {"yes", "YES"}, {"list", NSArray::arrayWithObjects({1})}}));
  struct Case {
    const char* key;
    bool boolean;
    NSInteger integer;
    double real;
    const char* string;  // null: no string
  } cases[] = {
      {"number", true, 3, 3.75, "3.75"},
      {"text", true, 42, 42.0, "42"},
      {"yes", true, 0, 0.0, "YES"},
      {"list", false, 0, 0.0, nullptr},
      {"missing", false, 0, 0.0, nullptr},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(defaults.boolForKey(test.key), test.boolean) << test.key;
    EXPECT_EQ(defaults.integerForKey(test.key), test.integer) << test.key;
    EXPECT_EQ(defaults.doubleForKey(test.key), test.real) << test.key;
    auto string = defaults.stringForKey(test.key);
    EXPECT_EQ(string ? string->utf8() : "<nil>", test.string ? test.string : "<nil>") << test.key;
  }
  EXPECT_TRUE(defaults.arrayForKey("list"));
  EXPECT_FALSE(defaults.dictionaryForKey("list"));
  EXPECT_FALSE(defaults.dataForKey("text"));
}

TEST(NSUserDefaultsTest, RegisteredDefaultsStayBelowAndOutOfTheFile) {
  TemporaryHome home;
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->registerDefaults(NSDictionary::dictionaryWithEntries({{"kBBHAutoScore", true}, {"bootups", 1}}));
  defaults->setIntegerForKey(5, "bootups");
  EXPECT_EQ(defaults->integerForKey("bootups"), 5);
  defaults->removeObjectForKey("bootups");
  EXPECT_EQ(defaults->integerForKey("bootups"), 1);
  {
    NSLogCapture log;
    defaults->setObjectForKey(makeRef<NSObject>(), "object");
    EXPECT_TRUE(log.contains("non-property-list object"));
  }
  EXPECT_FALSE(defaults->objectForKey("object"));
  defaults->setIntegerForKey(7, "stored");
  NSUserDefaults::resetStandardUserDefaults();
  auto again = NSUserDefaults::standardUserDefaults();
  EXPECT_FALSE(again->objectForKey("kBBHAutoScore"));
  EXPECT_EQ(again->integerForKey("stored"), 7);
}

}  // namespace
