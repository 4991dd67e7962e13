#pragma once
// The friend's recording a challenge replays, and its keyed archive as the game settings carry it.

#include <cstdint>

#include "gameplay/BBHGameplayRecording.h"
#include "gameplay/BBHScoreEvent.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"

// A recording whose last score is `finalScore`, reached at 10 s.
inline Ref<BBHGameplayRecording> challengeRecording(int32_t finalScore) {
  return makeRef<BBHGameplayRecording>(
      NSArray::arrayWithObject(BBHScoreEvent::scoreEventWithScoreGameTime(finalScore, 10.0)).get(), 0, 0.0f);
}

inline Ref<NSData> archivedChallengeRecording(int32_t finalScore) { return challengeRecording(finalScore)->archivedData(); }
