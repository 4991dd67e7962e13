#include "songs/Midi/KBMidiTempoMap.h"

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSError.h"
#include "platform/runtime/ClassBuilder.h"

void KBMidiTempoMap::encodeWithCoder(NSCoder* coder) const {
  coder->encodeDoubleForKey(startTime_, "startTime");
  coder->encodeDoubleForKey(tempo_, "tempo");
}

bool KBMidiTempoMap::initWithCoder(NSCoder* coder) {
  startTime_ = coder->decodeDoubleForKey("startTime");
  tempo_ = coder->decodeDoubleForKey("tempo");
  return !coder->error();
}

BOPBOP_REGISTER(KBMidiTempoMap) {}
