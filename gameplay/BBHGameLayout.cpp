/*
 * Splits the view into horizontal bands: pauseArea comes first, and the two touch functions take
 * what its result leaves below and above. With two people, 480 points give a pause band from 200
 * to 280.
 */
#include "gameplay/BBHGameLayout.h"

#include <algorithm>

CGRect BBHGameLayout::pauseArea(CGRect bounds, bool twoPeople) {
  if (twoPeople) {
    return CGRectMake(bounds.minX(), kTwoPeoplePauseBandTop, bounds.width(),
                      bounds.maxY() - kTwoPeoplePauseBandTop - kLowerPlayerHeight);
  }
  return CGRectMake(bounds.minX(), bounds.minY(), bounds.width(), bounds.maxY() - kLowerPlayerHeight);
}

CGRect BBHGameLayout::lowerPlayerTouchRect(CGRect bounds, CGRect pauseArea) {
  return CGRectMake(bounds.minX(), pauseArea.maxY(), bounds.width(), bounds.maxY() - pauseArea.maxY());
}

CGRect BBHGameLayout::upperPlayerTouchRect(CGRect bounds, CGRect pauseArea) {
  // A pause area starting at 0 would give a height of -1 here, so it is held at 0.
  return CGRectMake(bounds.minX(), 0, bounds.width(), std::max(0.0f, pauseArea.minY() - kGapAbovePauseArea));
}
