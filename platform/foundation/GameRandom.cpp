/*
 * Keeps one generator for the whole process, created on first use with seed 1, behind both the C++
 * functions and the C names. Seeding fills the words and discards 310 draws; each later draw
 * replaces one word.
 */
#include "platform/foundation/GameRandom.h"

#include <array>
#include <cstddef>

namespace {

// Thirty-one words of additive feedback, r[i] = r[i − 31] + r[i − 3], the output being the sum
// without its lowest bit.
class AdditiveFeedback {
 public:
  AdditiveFeedback() { seed(1); }

  void seed(uint32_t seed) {
    // A zero seed would make each word zero, and so each draw.
    if (seed == 0) seed = 1;
    int64_t word = static_cast<int32_t>(seed);
    words_[0] = static_cast<int32_t>(word);
    for (std::size_t i = 1; i < words_.size(); ++i) {
      // 16807 × word mod (2^31 − 1), without overflow (Schrage).
      const int64_t hi = word / 127773, lo = word % 127773;
      word = 16807 * lo - 2836 * hi;
      if (word < 0) word += 2147483647;
      words_[i] = static_cast<int32_t>(word);
    }
    front_ = 3;
    rear_ = 0;
    for (int i = 0; i < 310; ++i) next();
  }

  int32_t next() {
    // The front word is r[i - 31], the oldest, and the rear word, three places behind it, is r[i -
    // 3]. Unsigned addition wraps where signed overflow would be undefined.
    const uint32_t sum = static_cast<uint32_t>(words_[front_]) + static_cast<uint32_t>(words_[rear_]);
    words_[front_] = static_cast<int32_t>(sum);
    front_ = (front_ + 1) % words_.size();
    rear_ = (rear_ + 1) % words_.size();
    return static_cast<int32_t>(sum >> 1);
  }

 private:
  std::array<int32_t, 31> words_{};
  std::size_t front_ = 3, rear_ = 0;
};

AdditiveFeedback& source() {
  static AdditiveFeedback shared;
  return shared;
}

}  // namespace

void game_random::seed(uint32_t seed) { source().seed(seed); }

int32_t game_random::next() { return source().next(); }

extern "C" int bopbop_game_rand(void) { return game_random::next(); }

extern "C" void bopbop_game_srand(unsigned int seed) { game_random::seed(seed); }
