#pragma once
// How a player's notes find their lanes when the player is given them: sorted latest first, then
// from the earliest on each note is set up for play and offered to the player's lanes in the
// order they were added; the first lane that claims it (its note number, its shake kind while
// shakes are allowed, its time span) takes it, turning long plain notes into hold notes.

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"

class BBHGamePlayer;

// The sorted copy the player keeps; notes no lane claims stay in it without a lane.
Ref<NSMutableArray> assignTapsToColumns(BBHGamePlayer& player, const Ref<NSArray>& taps);
