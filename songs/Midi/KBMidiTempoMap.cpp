#include "songs/Midi/KBMidiTempoMap.h"

#include "platform/runtime/ClassBuilder.h"

BOPBOP_REGISTER(KBMidiTempoMap) {}
