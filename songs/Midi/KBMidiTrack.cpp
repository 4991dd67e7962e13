#include "songs/Midi/KBMidiTrack.h"

#include "platform/runtime/ClassBuilder.h"
#include "songs/Midi/ChartCoding.h"

void KBMidiTrack::encodeWithCoder(NSCoder* coder) const { chart_coding::encodeArray(coder, events_, "events"); }

bool KBMidiTrack::initWithCoder(NSCoder* coder) { return chart_coding::decodeArray(coder, "events", events_); }

BOPBOP_REGISTER(KBMidiTrack) {}
