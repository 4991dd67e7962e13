/*
 * Compares the generator with the C library's where that is glibc, then checks that its draws
 * depend only on the seed and stay in range.
 */
#include "platform/foundation/GameRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<int32_t> draws(int count) {
  std::vector<int32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(game_random::next());
  return values;
}

}  // namespace

#if defined(__GLIBC__)
TEST(GameRandom, ASeedReplaysTheCLibrarysSequenceForThatSeed) {
  // 0 is seeded as 1, and 4294967295 becomes -1 as a signed word, which takes the seeding through
  // a negative value.
  for (const unsigned seed : {0u, 1u, 42u, 123456789u, 4294967295u}) {
    game_random::seed(seed);
    std::srand(seed);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(game_random::next(), std::rand()) << "seed " << seed << " draw " << i;
  }
}
#endif

TEST(GameRandom, TheSameSeedGivesTheSameNumbersWhateverRandIsDoing) {
  game_random::seed(7);
  const auto first = draws(100);
  game_random::seed(7);
  // Moves rand()'s state between seeding and drawing.
  std::srand(99);
  (void)std::rand();
  EXPECT_EQ(draws(100), first);
  game_random::seed(8);
  EXPECT_NE(draws(100), first);
}

TEST(GameRandom, DrawsStayInTheCLibrarysRange) {
  game_random::seed(3);
  for (const int32_t value : draws(10000)) {
    ASSERT_GE(value, 0);
    ASSERT_LE(value, game_random::kMax);
  }
}
