#pragma once
// rdmid: a callback-driven reader of Standard MIDI Files.
//
// The reader walks the header chunk and then each track chunk, handing every event to its
// callback with the event's absolute time in ticks (counted from 0 at each track's start). Any
// callback may be null. A callback returns 0 to go on; anything else stops the reader with
// kRdmidStopped. The reader is linear in its input and never reads outside the file or a chunk.

#include <cstdint>
#include <cstdio>

enum RdmidResult : int {
  kRdmidOk = 0,
  kRdmidStopped = 1,            // a callback asked to stop
  kRdmidReadError = 2,          // read error or end of file
  kRdmidChunkTooShort = 3,      // a chunk ends before its contents
  kRdmidBadChunk = 4,           // a chunk does not begin with "MThd" or "MTrk"
  kRdmidBadStatus = 5,          // a status byte that no rule accepts
  kRdmidSplitPending = 6,       // a split system-exclusive message is not continued by F7
  kRdmidNoRunningStatus = 7,    // a data byte with no running status to apply
  kRdmidTooLong = 8,            // a variable-length number over four bytes, or an oversized message
  kRdmidOutOfMemory = 9,
};

using RdmidTicks = uint64_t;

using RdmidHeader = int (*)(void* user, int format, int trackCount, int division);
using RdmidTrack = int (*)(void* user, int track);
// Note off, note on, polyphonic pressure, controller: two data bytes.
using RdmidChannel2 = int (*)(void* user, RdmidTicks ticks, int channel, int first, int second);
// Program change, channel pressure, pitch bend (14-bit value minus 8192): one value.
using RdmidChannel1 = int (*)(void* user, RdmidTicks ticks, int channel, int value);
// System exclusive (bytes start with F0), sequencer specific, arbitrary F7 packets.
using RdmidBytes = int (*)(void* user, RdmidTicks ticks, uint32_t length, const unsigned char* bytes);
// Text events (a zero byte follows the bytes) and other meta events.
using RdmidMeta = int (*)(void* user, RdmidTicks ticks, int type, uint32_t length, const unsigned char* bytes);
using RdmidSequenceNumber = int (*)(void* user, RdmidTicks ticks, int number);
using RdmidEndOfTrack = int (*)(void* user, RdmidTicks ticks);
using RdmidTempo = int (*)(void* user, RdmidTicks ticks, uint32_t microsecondsPerQuarter);
using RdmidSmpteOffset = int (*)(void* user, RdmidTicks ticks, int hours, int minutes, int seconds, int frames,
                                 int fractionalFrames);
// The denominator is 2 to the power of the stored byte, 0 when that byte is 32 or more.
using RdmidTimeSignature = int (*)(void* user, RdmidTicks ticks, int numerator, uint32_t denominator,
                                   int clocksPerClick, int thirtySecondsPerQuarter);
using RdmidKeySignature = int (*)(void* user, RdmidTicks ticks, int sharpsOrFlats, int minor);

// Reads the file from its current position. With splitSysex set, an F0 message that does not end
// with F7 is completed by the F7 packets that follow it before it is reported.
int rdmid(void* user, FILE* file, int splitSysex,
          RdmidHeader header,
          RdmidTrack trackStart,
          RdmidTrack trackEnd,
          RdmidChannel2 noteOff,
          RdmidChannel2 noteOn,
          RdmidChannel2 polyphonicPressure,
          RdmidChannel2 controller,
          RdmidChannel1 programChange,
          RdmidChannel1 channelPressure,
          RdmidChannel1 pitchBend,
          RdmidBytes systemExclusive,
          RdmidSequenceNumber sequenceNumber,
          RdmidMeta text,
          RdmidEndOfTrack endOfTrack,
          RdmidTempo tempo,
          RdmidSmpteOffset smpteOffset,
          RdmidTimeSignature timeSignature,
          RdmidKeySignature keySignature,
          RdmidBytes sequencerSpecific,
          RdmidMeta otherMeta,
          RdmidBytes arbitrary);
