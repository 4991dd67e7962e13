/*
 * Checks the generator against fixed outputs, then its reseeding, ranges, element picks and shared
 * instance. Tests with their own generator use fixed seeds, so they give the same result on each
 * run. Those that touch the shared instance reset it at the end, so that its state does not reach
 * later tests.
 */
#include "gameplay/KBRandomNumberGenerator.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSSet.h"
#include "platform/runtime/CallSite.h"

namespace {

// Exact words pin the seeding, the rebuild and the final bit mixing together; a change in any of
// them would break replays.
TEST(KBRandomNumberGeneratorTest, FirstOutputsMatchTheReferenceForTheOldSeeding) {
  KBRandomNumberGenerator generator(4357);
  EXPECT_EQ(generator.randomLong(), 2867219139u);
  EXPECT_EQ(generator.randomLong(), 1585203162u);
  EXPECT_EQ(generator.randomLong(), 3113124129u);
}

TEST(KBRandomNumberGeneratorTest, AnUnseededStateRegeneratesFromTheDefaultSeed) {
  KBRandomNumberGenerator seeded(4357);
  KBRandomNumberGenerator other(1);
  other.seed(4357);
  // Draws 1, 625, 1249 and 1873 each rebuild the state, so any word left over from seed 1 would
  // show up here.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(seeded.randomLong(), other.randomLong()) << i;  // past one regeneration
}

TEST(KBRandomNumberGeneratorTest, RangesIncludeBothEndsAndNothingElse) {
  KBRandomNumberGenerator generator(7);
  std::set<int32_t> seen;
  // With four possible values, 1000 draws leave practically no chance of missing one.
  for (int i = 0; i < 1000; ++i) {
    int32_t value = generator.randomIntInRange(5, 8);
    ASSERT_GE(value, 5);
    ASSERT_LE(value, 8);
    seen.insert(value);
  }
  EXPECT_EQ(seen, (std::set<int32_t>{5, 6, 7, 8}));
  EXPECT_EQ(generator.randomIntInRange(3, 3), 3);
  // A reversed range gives its first argument.
  EXPECT_EQ(generator.randomIntInRange(9, 2), 9);
  int32_t wide = generator.randomIntInRange(INT32_MIN, INT32_MAX);
  (void)wide;  // the whole range must not overflow (the sanitizer build checks)
}

TEST(KBRandomNumberGeneratorTest, FloatsAndDoublesStayWithinTheUnitRange) {
  KBRandomNumberGenerator generator(99);
  for (int i = 0; i < 1000; ++i) {
    float f = generator.randomFloat();
    double d = generator.randomDouble();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    ASSERT_GE(d, 0.0);
    ASSERT_LE(d, 1.0);
  }
}

TEST(KBRandomNumberGeneratorTest, RandomElementsComeFromTheCollectionAndNeverFromAnEmptyOne) {
  KBRandomNumberGenerator::standardRandomNumberGenerator()->seed(4357);
  auto array = makeRef<NSMutableArray>();
  EXPECT_EQ(KBRandomNumberGenerator::standardRandomNumberGenerator()->randomObjectFromArray(array.get()), nullptr);
  static CallSite<id()> randomObject("randomObject");
  // The same call site serves the array here and the set below, through the runtime and not the
  // C++ method.
  EXPECT_EQ(randomObject(array.get()), nullptr);
  for (int i = 0; i < 3; ++i) array->addObject(NSNumber::numberWithInt(i));
  for (int i = 0; i < 50; ++i) {
    id picked = randomObject(array.get());
    ASSERT_TRUE(picked);
    EXPECT_TRUE(array->containsObject(picked));
  }
  Ref<NSSet> set = NSSet::setWithArray(array);
  EXPECT_TRUE(array->containsObject(randomObject(set.get())));
  KBRandomNumberGenerator::resetStandardRandomNumberGenerator();
}

TEST(KBRandomNumberGeneratorTest, TheSharedInstanceIsOneUntilReset) {
  Ref<KBRandomNumberGenerator> first = KBRandomNumberGenerator::standardRandomNumberGenerator();
  EXPECT_EQ(first, KBRandomNumberGenerator::standardRandomNumberGenerator());
  KBRandomNumberGenerator::resetStandardRandomNumberGenerator();
  // Holding the first instance keeps its address taken, so the new one cannot land there and
  // compare equal by chance.
  EXPECT_NE(first, KBRandomNumberGenerator::standardRandomNumberGenerator());
  KBRandomNumberGenerator::resetStandardRandomNumberGenerator();
}

}  // namespace
