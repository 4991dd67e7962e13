#pragma once
// The players' random numbers: a Mersenne Twister (MT19937 with its 1998 seeding routine), so a
// game seeded with a known value replays identically. One shared instance serves the process;
// arrays and sets pick random elements through it.

#include <array>
#include <cstdint>

#include "platform/foundation/NSArray.h"
#include "platform/runtime/NSObject.h"

class KBRandomNumberGenerator : public NSObject {
  BOPBOP_CLASS(KBRandomNumberGenerator, NSObject)

  KBRandomNumberGenerator();  // seeded with the processor time
  explicit KBRandomNumberGenerator(uint32_t seed);

  // Made on first use, seeded with the processor time; a game or a test seeds it to replay.
  static Ref<KBRandomNumberGenerator> standardRandomNumberGenerator();
  static void resetStandardRandomNumberGenerator();

  void seed(uint32_t x);
  uint32_t randomLong();
  float randomFloat();    // 0 ≤ r < 1
  double randomDouble();  // 0 ≤ r ≤ 1
  // min .. max, both included; a range with max below min gives min.
  int32_t randomIntInRange(int32_t min, int32_t max);
  // nil for an empty array.
  id randomObjectFromArray(NSArray* array);

 private:
  static constexpr int kStateSize = 624;
  static constexpr int kNeverSeeded = kStateSize + 1;

  void regenerate();

  std::array<uint32_t, kStateSize> mt_{};
  int mti_ = kNeverSeeded;
};
