#include "songs/Midi/KBMidiEvent.h"

#include "platform/runtime/ClassBuilder.h"

BOPBOP_REGISTER(KBMidiEvent) {}
