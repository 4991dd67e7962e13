#pragma once
// For tests of whole games: the scoring rules, kept apart from the player's code, as a tally of
// what each hit, miss, shake and held second is worth.

#include <algorithm>
#include <cmath>
#include <cstdint>

struct Tally {
  int32_t score = 0, streak = 0, best = 0, multiplier = 1, hits = 0;
  bool havocAvailable = false;
  double invulnerableUntil = -1;

  static int32_t points(float margin) { return margin < 0.05f ? 150 : margin < 0.1f ? 75 : margin < 0.19f ? 50 : 0; }
  void hit(float margin) {
    score += points(margin) * multiplier;
    ++streak;
    ++hits;
    best = std::max(best, streak);
    if (streak >= 20 && multiplier < 2) {
      multiplier = 2;
    } else if (streak >= 30 && multiplier < 3) {
      multiplier = 3;
    } else if (streak >= 40 && multiplier < 4) {
      multiplier = 4;
    } else if (streak >= 50 && !havocAvailable && multiplier < 8) {
      havocAvailable = true;
    }
  }
  void miss(double at) {
    if (at < invulnerableUntil) {
      ++streak;
      return;
    }
    score -= 30;
    streak = 0;
    multiplier = 1;
    havocAvailable = false;
  }
  void shake(double at) {
    if (!havocAvailable) return;
    multiplier = 8;
    invulnerableUntil = at + 2.0;
    havocAvailable = false;
  }
  void hold(double seconds, float& carried) {
    carried = float(double(carried) + seconds * 1000.0);
    if (carried > 1.0f) {
      const float whole = std::floor(carried);
      score += int32_t(whole);
      carried -= whole;
    }
  }
};
