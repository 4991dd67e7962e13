/*
 * Generates 32-bit words from a 624-word state and derives floats, doubles, ranges and random
 * elements from them. Seeding fills the state and marks it as used up, so the next draw rebuilds
 * all the words and then hands them out one by one. A draw moves the position on by one word, so
 * replaying a game needs the same calls in the same order as well as the same seed.
 */
#include "gameplay/KBRandomNumberGenerator.h"

#include <ctime>

#include "platform/foundation/NSSet.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;
constexpr uint32_t kDefaultSeed = 4357;

// Returning the slot by reference lets creation and reset work on the same static, which is made
// on first use.
Ref<KBRandomNumberGenerator>& standardSlot() {
  static Ref<KBRandomNumberGenerator> shared;
  return shared;
}

}  // namespace

// Generators made within the same clock tick get the same seed and so the same sequence.
KBRandomNumberGenerator::KBRandomNumberGenerator() : KBRandomNumberGenerator(static_cast<uint32_t>(clock())) {}

KBRandomNumberGenerator::KBRandomNumberGenerator(uint32_t seed) { this->seed(seed); }

Ref<KBRandomNumberGenerator> KBRandomNumberGenerator::standardRandomNumberGenerator() {
  Ref<KBRandomNumberGenerator>& shared = standardSlot();
  if (!shared) shared = makeRef<KBRandomNumberGenerator>();
  return shared;
}

// Empties only the slot: code still holding the old generator keeps it, while the next request
// makes a new one.
void KBRandomNumberGenerator::resetStandardRandomNumberGenerator() { standardSlot() = nullptr; }

void KBRandomNumberGenerator::seed(uint32_t x) {
  for (uint32_t& word : mt_) {
    // The upper 16 bits come from x and the lower 16 from the step after it. Seed 1 gives 0 and
    // 69070 >> 16, so the first word is 1.
    word = x & 0xFFFF0000u;
    word |= (x * 69069u + 1u) >> 16;
    x = x * 475559465u + 69070u;  // two steps of x ← 69069 x + 1
  }
  mti_ = kStateSize;
}

void KBRandomNumberGenerator::regenerate() {
  if (mti_ == kNeverSeeded) seed(kDefaultSeed);
  for (int i = 0; i < kStateSize; ++i) {
    // The state is rebuilt in place, so later words mix in renewed ones: from i = 227 the shifted
    // index wraps to 0. Splitting the loop or changing its order would change the sequence.
    uint32_t y = (mt_[i] & kUpperBit) | (mt_[(i + 1) % kStateSize] & kLowerBits);
    mt_[i] = mt_[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  }
  mti_ = 0;
}

uint32_t KBRandomNumberGenerator::randomLong() {
  if (mti_ >= kStateSize) regenerate();
  uint32_t y = mt_[mti_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

float KBRandomNumberGenerator::randomFloat() { return static_cast<float>(randomLong()) * 0x1p-32f; }

// The divisor is the largest word, so that word gives exactly 1.
double KBRandomNumberGenerator::randomDouble() { return static_cast<double>(randomLong()) / 4294967295.0; }

int32_t KBRandomNumberGenerator::randomIntInRange(int32_t min, int32_t max) {
  // Returns without drawing, so the sequence does not move.
  if (max < min) return min;
  // The span is taken on unsigned values so the full 32-bit range has no overflow.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min)) + 1u;
  // For 5 to 8 the span is 4, and a word of 10 gives 5 + 10 % 4 = 7. For the full range the span
  // is 2^32 and the remainder is the word itself.
  return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(randomLong() % span));
}

id KBRandomNumberGenerator::randomObjectFromArray(NSArray* array) {
  // Tested first because count() - 1 would wrap around on an empty array.
  if (!array || array->count() == 0) return nullptr;
  return array->objectAtIndex(static_cast<NSUInteger>(randomIntInRange(0, static_cast<int32_t>(array->count() - 1))));
}

BOPBOP_REGISTER(KBRandomNumberGenerator) {
  using G = KBRandomNumberGenerator;
  cls.classMethod<&G::standardRandomNumberGenerator>("standardRandomNumberGenerator");
  cls.method<&G::seed>("seed:");
  cls.method<&G::randomLong>("randomLong");
  cls.method<&G::randomFloat>("randomFloat");
  cls.method<&G::randomDouble>("randomDouble");
  cls.method<&G::randomObjectFromArray>("randomObjectFromArray:");
}

namespace {

// The flag exists only so that its initializer runs at load and adds randomObject to arrays and
// sets.
[[maybe_unused]] const bool randomElementRegistered = [] {
  ClassBuilder<NSArray>::category().method("randomObject", [](NSArray* self) {
    return KBRandomNumberGenerator::standardRandomNumberGenerator()->randomObjectFromArray(self);
  });
  ClassBuilder<NSSet>::category().method("randomObject", [](NSSet* self) {
    // A set has no indexes, so the element a given word picks depends on the order allObjects
    // returns.
    Ref<NSArray> objects = self->allObjects();
    return KBRandomNumberGenerator::standardRandomNumberGenerator()->randomObjectFromArray(objects.get());
  });
  return true;
}();

}  // namespace
