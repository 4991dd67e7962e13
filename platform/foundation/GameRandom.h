#pragma once
// The random numbers of one game: the lanes' bonus roll and the scripts' math.random draw from
// this source, which each game seeds, instead of the C library's rand(), whose state any library
// can move. Range and generator are those of the C library's rand() (0 .. 2^31 − 1, the additive
// feedback generator of glibc), so seeding with s replays what srand(s) would have given.
// Main thread only.

#include <cstdint>

namespace game_random {
inline constexpr int32_t kMax = 2147483647;

void seed(uint32_t seed);
// 0 .. kMax.
int32_t next();
}  // namespace game_random

// The names the script interpreter's maths library calls in place of rand() and srand().
extern "C" int bopbop_game_rand(void);
extern "C" void bopbop_game_srand(unsigned int seed);
