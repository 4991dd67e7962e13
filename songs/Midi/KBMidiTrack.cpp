/*
 * Archives a track as one array of its events; decoding fails when an element is not a
 * KBMidiEvent.
 */
#include "songs/Midi/KBMidiTrack.h"

#include "platform/runtime/ClassBuilder.h"
#include "songs/Midi/chartArchiving.h"

void KBMidiTrack::encodeWithCoder(NSCoder* coder) const {
  coder->encodeObjectForKey(archivedArray(events_), "events");
}

bool KBMidiTrack::initWithCoder(NSCoder* coder) { return decodeListForKey(coder, "events", events_); }

BOPBOP_REGISTER(KBMidiTrack) {}
