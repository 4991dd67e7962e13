#pragma once
// Where the game view's pause area and the players' touch areas lie before the theme script
// moves them. The local player plays the lowest 200 points; two people share the screen around
// a pause band, the second player above it.

#include "platform/graphics/CGGeometry.h"

struct BBHGameLayout {
  // The local player's part at the bottom of the view, below the pause area.
  static constexpr float kLowerPlayerHeight = 200;
  // With two people the pause band starts here; the second player plays above it.
  static constexpr float kTwoPeoplePauseBandTop = 200;
  // Between the second player's area and the pause area.
  static constexpr float kGapAbovePauseArea = 1;

  // The top of the view down to the local player's part; with two people, the band between the
  // two players.
  static CGRect pauseArea(CGRect bounds, bool twoPeople);
  // Everything below the pause area.
  static CGRect lowerPlayerTouchRect(CGRect bounds, CGRect pauseArea);
  // Everything above the pause area, less the gap: nothing when the pause area starts at the top.
  static CGRect upperPlayerTouchRect(CGRect bounds, CGRect pauseArea);
};
