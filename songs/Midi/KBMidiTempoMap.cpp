/*
 * Archives a tempo change as two doubles and reads both back under the same keys, so the two
 * methods must change together.
 */
#include "songs/Midi/KBMidiTempoMap.h"

#include "platform/foundation/NSCoder.h"
#include "platform/runtime/ClassBuilder.h"

void KBMidiTempoMap::encodeWithCoder(NSCoder* coder) const {
  coder->encodeDoubleForKey(startTime_, "startTime");
  coder->encodeDoubleForKey(tempo_, "tempo");
}

bool KBMidiTempoMap::initWithCoder(NSCoder* coder) {
  startTime_ = coder->decodeDoubleForKey("startTime");
  tempo_ = coder->decodeDoubleForKey("tempo");
  return true;
}

BOPBOP_REGISTER(KBMidiTempoMap) {}
