#pragma once
// The friend's recording a challenge replays, as the game settings carry it (a keyed archive).
// Until the recording classes land, the recording is a dictionary answering "finalScore" by key,
// as the recording will.

#include <cstdint>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSKeyedArchiver.h"

inline id challengeRecording(int32_t finalScore) { return NSDictionary::dictionaryWithEntries({{"finalScore", finalScore}}); }

inline Ref<NSData> archivedChallengeRecording(int32_t finalScore) {
  return NSKeyedArchiver::archivedDataWithRootObject(challengeRecording(finalScore));
}
