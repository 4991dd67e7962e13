#include "songs/Midi/KBMidiTrack.h"

#include "platform/runtime/ClassBuilder.h"

BOPBOP_REGISTER(KBMidiTrack) {}
