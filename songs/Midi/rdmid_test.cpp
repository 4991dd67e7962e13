/*
 * Runs the MIDI reader over files assembled as byte lists and checks two things: the result code
 * and the order and content of the callbacks. The bytes go into a temporary file, the reader gets
 * a Trace as its user pointer, and the callbacks append one text line per call, so a run can be
 * compared with a list of strings. A second way of running passes null for the user pointer and
 * the callbacks and looks at the code alone. The first half covers well-formed input. The second
 * half feeds broken input: hand-made cases, then a valid file cut at each length and altered at
 * each byte.
 */
#include "songs/Midi/rdmid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/MidiFileWriter.h"

namespace {

// ---- a reader run that writes down every callback ---------------------------------------------

struct Trace {
  std::vector<std::string> lines;
  // The default of -1 matches no callback, so a run goes through to the end unless a test sets
  // this.
  int stopAfter = -1;  // the callback number (from 0) that answers "stop"

  // Gives the callback's answer as well as recording the line. The comparison uses the index of
  // the line just added, so with stopAfter at 2 the third callback returns 1 and the ones before
  // it return 0.
  int add(std::string line) {
    lines.push_back(std::move(line));
    return int(lines.size()) - 1 == stopAfter;
  }
};

// The callbacks reach their Trace through this cast, so they may only be handed to rdmid together
// with a Trace as the user pointer.
Trace& trace(void* user) { return *static_cast<Trace*>(user); }
// For values that cannot be negative. The parameter is unsigned, so -8192 would come out as
// 18446744073709543424; pitch bend and the key signature's sharps or flats therefore use
// std::to_string directly.
std::string n(uint64_t value) { return std::to_string(value); }
// Two upper-case digits per byte, high half first, so 'h' (0x68) becomes "68". Length 0 gives an
// empty string, which is why an empty text event's expected line ends in a space.
std::string hex(uint32_t length, const unsigned char* bytes) {
  std::string out;
  static const char kDigits[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i < length; ++i) (out += kDigits[bytes[i] >> 4]) += kDigits[bytes[i] & 15];
  return out;
}

int onHeader(void* u, int format, int tracks, int division) {
  return trace(u).add("header " + n(format) + " " + n(tracks) + " " + n(division));
}
int onTrackStart(void* u, int index) { return trace(u).add("start " + n(index)); }
int onTrackEnd(void* u, int index) { return trace(u).add("end " + n(index)); }
int onNoteOff(void* u, RdmidTicks t, int c, int a, int b) {
  return trace(u).add(n(t) + " off " + n(c) + " " + n(a) + " " + n(b));
}
int onNoteOn(void* u, RdmidTicks t, int c, int a, int b) {
  return trace(u).add(n(t) + " on " + n(c) + " " + n(a) + " " + n(b));
}
int onPressure(void* u, RdmidTicks t, int c, int a, int b) {
  return trace(u).add(n(t) + " poly " + n(c) + " " + n(a) + " " + n(b));
}
int onController(void* u, RdmidTicks t, int c, int a, int b) {
  return trace(u).add(n(t) + " ctl " + n(c) + " " + n(a) + " " + n(b));
}
int onProgram(void* u, RdmidTicks t, int c, int v) { return trace(u).add(n(t) + " program " + n(c) + " " + n(v)); }
int onChannelPressure(void* u, RdmidTicks t, int c, int v) {
  return trace(u).add(n(t) + " pressure " + n(c) + " " + n(v));
}
int onPitchBend(void* u, RdmidTicks t, int c, int v) {
  return trace(u).add(n(t) + " bend " + n(c) + " " + std::to_string(v));
}
int onSysex(void* u, RdmidTicks t, uint32_t l, const unsigned char* b) {
  return trace(u).add(n(t) + " sysex " + hex(l, b));
}
int onSequenceNumber(void* u, RdmidTicks t, int v) { return trace(u).add(n(t) + " sequence " + n(v)); }
int onText(void* u, RdmidTicks t, int type, uint32_t l, const unsigned char* b) {
  // The byte after the text is its terminating zero.
  return trace(u).add(n(t) + " text " + n(type) + " " + hex(l, b) + (b[l] == 0 ? "" : " unterminated"));
}
int onEndOfTrack(void* u, RdmidTicks t) { return trace(u).add(n(t) + " eot"); }
int onTempo(void* u, RdmidTicks t, uint32_t v) { return trace(u).add(n(t) + " tempo " + n(v)); }
int onSmpte(void* u, RdmidTicks t, int h, int m, int s, int f, int ff) {
  return trace(u).add(n(t) + " smpte " + n(h) + " " + n(m) + " " + n(s) + " " + n(f) + " " + n(ff));
}
int onTimeSignature(void* u, RdmidTicks t, int num, uint32_t den, int clocks, int notes) {
  return trace(u).add(n(t) + " time " + n(num) + "/" + n(den) + " " + n(clocks) + " " + n(notes));
}
int onKeySignature(void* u, RdmidTicks t, int sf, int minor) {
  return trace(u).add(n(t) + " key " + std::to_string(sf) + " " + n(minor));
}
int onSequencer(void* u, RdmidTicks t, uint32_t l, const unsigned char* b) {
  return trace(u).add(n(t) + " sequencer " + hex(l, b));
}
// Unlike the text callback this does not look at the byte after the data, because the terminating
// zero is promised for text events only.
int onOtherMeta(void* u, RdmidTicks t, int type, uint32_t l, const unsigned char* b) {
  return trace(u).add(n(t) + " meta " + n(type) + " " + hex(l, b));
}
int onArbitrary(void* u, RdmidTicks t, uint32_t l, const unsigned char* b) {
  return trace(u).add(n(t) + " arbitrary " + hex(l, b));
}

// The caller closes the file, and closing also removes it. The rewind matters because rdmid reads
// from the current position, which after the write is the end of the data.
FILE* openBytes(const std::vector<uint8_t>& bytes) {
  FILE* file = tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
  rewind(file);
  return file;
}

// Lines are appended to the Trace, so a test that compares whole traces needs a fresh one for each
// run.
int readTraced(const std::vector<uint8_t>& bytes, Trace& out, bool split = false) {
  FILE* file = openBytes(bytes);
  int result = rdmid(&out, file, split, onHeader, onTrackStart, onTrackEnd, onNoteOff, onNoteOn, onPressure,
                     onController, onProgram, onChannelPressure, onPitchBend, onSysex, onSequenceNumber, onText,
                     onEndOfTrack, onTempo, onSmpte, onTimeSignature, onKeySignature, onSequencer, onOtherMeta,
                     onArbitrary);
  fclose(file);
  return result;
}

int readSilently(const std::vector<uint8_t>& bytes, bool split = false) {
  FILE* file = openBytes(bytes);
  int result = rdmid(nullptr, file, split, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
  fclose(file);
  return result;
}

// One track of the given event bytes, wrapped in a format-0 file with division 96.
std::vector<uint8_t> oneTrack(std::initializer_list<uint8_t> events) {
  MidiFileWriter midi(0, 96);
  midi.track().raw(events);
  return midi.bytes();
}

// ---- well-formed files ------------------------------------------------------------------------

struct EventCase {
  const char* name;
  // Delta times are included, so the first byte of a case is the delta of its first event.
  std::vector<uint8_t> events;
  std::vector<std::string> expected;  // between "start 0" and "end 0"
};

TEST(MidiReaderTest, EveryEventReachesItsCallbackWithItsAbsoluteTicks) {
  // Some expected values worked out: the delta 81 80 00 is 1 * 16384, and FF FF FF 7F adds
  // 268435455 to give 268451839. Tempo 07 A1 20 is 500000, while 07 alone is read as 07 00 00, or
  // 458752. A time signature of 6 and 3 is 6/8 because 2 to the power 3 is 8; a missing exponent
  // counts as 0 and gives a denominator of 1. Key byte FD is -3. Types 1 to 15 are text, while 16
  // and 32 arrive as other meta events.
  const EventCase cases[] = {
      {"channel messages",
       {0x00, 0x93, 60, 100, 0x10, 0x83, 60, 64, 0x01, 0xA2, 61, 5, 0x01, 0xB4, 7, 99, 0x01, 0xC5, 12, 0x01, 0xD6,
        33},
       {"0 on 3 60 100", "16 off 3 60 64", "17 poly 2 61 5", "18 ctl 4 7 99", "19 program 5 12", "20 pressure 6 33"}},
      {"running status repeats the last channel status",
       {0x00, 0x90, 60, 100, 0x60, 62, 90, 0x60, 60, 0, 0x00, 0xC1, 5, 0x00, 7},
       {"0 on 0 60 100", "96 on 0 62 90", "192 on 0 60 0", "192 program 1 5", "192 program 1 7"}},
      {"pitch bend is the 14-bit value minus 8192",
       {0x00, 0xE0, 0x00, 0x40, 0x00, 0xE1, 0x00, 0x00, 0x00, 0xEF, 0x7F, 0x7F},
       {"0 bend 0 0", "0 bend 1 -8192", "0 bend 15 8191"}},
      {"long delta times add up",
       {0x81, 0x80, 0x00, 0x90, 1, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 1, 1},
       {"16384 on 0 1 1", "268451839 off 0 1 1"}},
      {"meta events with fixed layouts",
       {0x00, 0xFF, 0x00, 0x02, 0x12, 0x34, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x54, 0x05, 1, 2,
        3, 4, 5, 0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8, 0x00, 0xFF, 0x58, 0x04, 4, 32, 24, 8, 0x00, 0xFF, 0x59, 0x02,
        0xFD, 1, 0x05, 0xFF, 0x2F, 0x00},
       {"0 sequence 4660", "0 tempo 500000", "0 smpte 1 2 3 4 5", "0 time 6/8 24 8", "0 time 4/0 24 8",
        "0 key -3 1", "5 eot"}},
      {"short fixed-layout meta events read missing bytes as zero",
       {0x00, 0xFF, 0x51, 0x01, 0x07, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x58, 0x01, 3, 0x00, 0xFF, 0x59, 0x00},
       {"0 tempo 458752", "0 sequence 0", "0 time 3/1 0 0", "0 key 0 0"}},
      {"text, sequencer specific and other meta events keep their bytes",
       {0x00, 0xFF, 0x01, 0x02, 'h', 'i', 0x00, 0xFF, 0x06, 0x00, 0x00, 0xFF, 0x0F, 0x01, 'x', 0x00, 0xFF, 0x7F,
        0x02, 0x00, 0x41, 0x00, 0xFF, 0x10, 0x01, 0x99, 0x00, 0xFF, 0x20, 0x01, 0x00},
       {"0 text 1 6869", "0 text 6 ", "0 text 15 78", "0 sequencer 0041", "0 meta 16 99", "0 meta 32 00"}},
      {"system exclusive starts with F0; a lone F7 packet is arbitrary",
       {0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7, 0x00, 0xF7, 0x02, 0x01, 0x02, 0x00, 0xF0, 0x01, 0x43},
       {"0 sysex F04312F7", "0 arbitrary 0102", "0 sysex F043"}},
      {"end of track does not end the chunk", {0x00, 0xFF, 0x2F, 0x00, 0x02, 0x90, 1, 2}, {"0 eot", "2 on 0 1 2"}},
  };
  for (const EventCase& c : cases) {
    MidiFileWriter midi(0, 96);
    // An empty track leaves the file ending right after the chunk's length field, so the case's
    // events can be appended as the chunk's content.
    midi.track().raw({});
    std::vector<uint8_t> bytes = midi.bytes();
    bytes.insert(bytes.end(), c.events.begin(), c.events.end());
    // The header chunk takes bytes 0 to 13, "MTrk" 14 to 17 and the big-endian length 18 to 21.
    // Only the lowest byte is patched, so a case must stay under 256 bytes.
    bytes[21] = uint8_t(c.events.size());  // the one-byte chunk length of these short tracks
    Trace out;
    EXPECT_EQ(readTraced(bytes, out), kRdmidOk) << c.name;
    // The frame lines are added here so that the cases list their events alone.
    std::vector<std::string> expected = {"header 0 1 96", "start 0"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back("end 0");
    EXPECT_EQ(out.lines, expected) << c.name;
  }
}

TEST(MidiReaderTest, TracksCountTicksFromZeroAndRunningStatusDoesNotCarryOver) {
  MidiFileWriter midi(1, 480);
  midi.track().noteOn(100, 0, 60, 1).endOfTrack(5);
  midi.track().noteOn(7, 2, 61, 1).event(1, {61, 0});
  // The third track opens with data bytes and no status. The second track ended with 0x92 in
  // force, so accepting these bytes would mean that running status had leaked across the chunk
  // border.
  midi.track().event(0, {61, 0});
  Trace out;
  EXPECT_EQ(readTraced(midi.bytes(), out), kRdmidNoRunningStatus);
  // Ticks restart per track: 100 + 5 gives 105 in the first, then 7 + 1 gives 8 in the second. The
  // third has a start line but no end line, since the error stops the reader inside it.
  EXPECT_EQ(out.lines, (std::vector<std::string>{"header 1 3 480", "start 0", "100 on 0 60 1", "105 eot", "end 0",
                                                  "start 1", "7 on 2 61 1", "8 on 2 61 0", "end 1", "start 2"}));
}

TEST(MidiReaderTest, HeaderBytesPastTheSixKnownOnesAreSkipped) {
  // The header length is 9, three more than the six bytes of format, track count and division
  // (0x01E0 is 480). If AA BB CC were not skipped, they would be taken for the start of the
  // track's tag.
  std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 9, 0, 1, 0, 1, 1, 0xE0, 0xAA, 0xBB, 0xCC,
                                'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  Trace out;
  EXPECT_EQ(readTraced(bytes, out), kRdmidOk);
  EXPECT_EQ(out.lines, (std::vector<std::string>{"header 1 1 480", "start 0", "0 eot", "end 0"}));
}

TEST(MidiReaderTest, SplitSystemExclusiveIsJoinedFromItsContinuationPackets) {
  // Four packets with deltas 0, 16, 16 and 0. The F0 message lacks its closing F7, the second
  // packet continues it, the third ends it with F7, and the fourth comes after it is complete.
  std::initializer_list<uint8_t> events = {0x00, 0xF0, 0x02, 0x43, 0x12, 0x10, 0xF7, 0x01, 0x34,
                                           0x10, 0xF7, 0x02, 0x56, 0xF7, 0x00, 0xF7, 0x01, 0x01};
  Trace split, whole;
  // When joined, the message carries the time of the packet that finished it, 16 + 16 = 32, and
  // not that of its beginning. The last F7 packet has nothing left to continue, so it is reported
  // as arbitrary.
  EXPECT_EQ(readTraced(oneTrack(events), split, true), kRdmidOk);
  EXPECT_EQ(split.lines,
            (std::vector<std::string>{"header 0 1 96", "start 0", "32 sysex F043123456F7", "32 arbitrary 01", "end 0"}));
  // With joining off, the same bytes give four separate reports at 0, 16, 32 and 32, and the
  // unfinished F0 message is no error.
  EXPECT_EQ(readTraced(oneTrack(events), whole, false), kRdmidOk);
  EXPECT_EQ(whole.lines, (std::vector<std::string>{"header 0 1 96", "start 0", "0 sysex F04312", "16 arbitrary 34",
                                                    "32 arbitrary 56F7", "32 arbitrary 01", "end 0"}));
}

TEST(MidiReaderTest, ACallbackThatAnswersNonZeroStopsTheReader) {
  MidiFileWriter midi(1, 480);
  midi.track().noteOn(0, 0, 60, 1).noteOn(0, 0, 61, 1).endOfTrack();
  // The file causes six callbacks: header, track start, two notes, end-of-track event and track
  // end. Stopping at number 5, the very last one, must still give kRdmidStopped and not kRdmidOk.
  // Adding an event to the track means raising this limit.
  for (int stopAt = 0; stopAt < 6; ++stopAt) {
    Trace out;
    out.stopAfter = stopAt;
    EXPECT_EQ(readTraced(midi.bytes(), out), kRdmidStopped) << stopAt;
    EXPECT_EQ(out.lines.size(), size_t(stopAt + 1)) << "nothing is called after the stop";
  }
}

TEST(MidiReaderTest, NullCallbacksAreSkipped) {
  MidiFileWriter midi(1, 480);
  midi.track().tempo(0, 500000).marker(0, "hi").noteOn(0, 0, 60, 1).event(0, {0xF0, 1, 0xF7}).endOfTrack();
  EXPECT_EQ(readSilently(midi.bytes()), kRdmidOk);
}

int onTextLength(void* user, RdmidTicks, int, uint32_t length, const unsigned char* bytes) {
  std::string& out = *static_cast<std::string*>(user);
  // Copies one byte more than the length so that the comparison covers the terminating zero too.
  // Here the user pointer is a std::string and not a Trace.
  out.assign(reinterpret_cast<const char*>(bytes), length + 1);
  return 0;
}

TEST(MidiReaderTest, LongMetaEventsArriveWhole) {
  std::string text(300000, 'a');
  // Every 1000th byte becomes a letter from 'b' to 'u', repeating after 20000 bytes, so that a
  // block lost, repeated or put in the wrong place changes the text and not just its length.
  for (size_t i = 0; i < text.size(); i += 1000) text[i] = char('b' + i / 1000 % 20);
  MidiFileWriter midi(0, 96);
  midi.track().meta(0, 0x05, text).endOfTrack();
  FILE* file = openBytes(midi.bytes());
  std::string got;
  EXPECT_EQ(rdmid(&got, file, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, onTextLength, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr),
            kRdmidOk);
  fclose(file);
  EXPECT_EQ(got, text + '\0');
}

// ---- malformed files --------------------------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int expected;
  // Only the cases about unfinished split messages set this; with it off, such a message is
  // accepted as it stands.
  bool split = false;
};

// A header that announces one track, then the given bytes.
std::vector<uint8_t> header(std::initializer_list<uint8_t> after) {
  // The count says one track although none is written, so the reader goes on to look for a track
  // chunk in whatever bytes follow.
  std::vector<uint8_t> bytes = MidiFileWriter().declareTrackCount(1).bytes();
  for (uint8_t byte : after) bytes.push_back(byte);
  return bytes;
}

TEST(MidiReaderTest, MalformedFilesGiveTheirResultCodes) {
  // Which code applies depends on what runs out first. A length that overruns its chunk gives
  // kRdmidChunkTooShort; a chunk that overruns the file gives kRdmidReadError. The last case
  // declares 268435455 bytes of text, which fits its chunk of 4294967295, so only the end of the
  // file can reveal it. A stray data byte gives kRdmidNoRunningStatus when the track has had no
  // status yet, but kRdmidBadStatus once a meta or system-exclusive event has ended the running
  // status.
  const MalformedCase cases[] = {
      {"empty file", {}, kRdmidReadError},
      {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, kRdmidBadChunk},
      {"cut inside the header tag", {'M', 'T', 'h'}, kRdmidReadError},
      {"cut inside the header length", {'M', 'T', 'h', 'd', 0, 0}, kRdmidReadError},
      {"header chunk too short for the division", {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1, 0, 96},
       kRdmidChunkTooShort},
      {"header length past the end of the file", {'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 96},
       kRdmidReadError},
      {"unknown track chunk", header({'M', 'T', 'r', 'X', 0, 0, 0, 0}), kRdmidBadChunk},
      {"fewer tracks than the header counts", header({}), kRdmidReadError},
      {"huge track count", MidiFileWriter().track().endOfTrack().declareTrackCount(65535).bytes(), kRdmidReadError},
      {"track length past the end of the file", MidiFileWriter().track().endOfTrack().declareChunkLength(0xFFFFFFFF).bytes(),
       kRdmidReadError},
      {"data byte with no running status", oneTrack({0x00, 60, 100}), kRdmidNoRunningStatus},
      {"data byte right after a meta event", oneTrack({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x01, 0x00, 0x00, 60, 1}),
       kRdmidBadStatus},
      {"data byte right after system exclusive", oneTrack({0x00, 0x90, 60, 1, 0x00, 0xF0, 0x01, 0xF7, 0x00, 60, 1}),
       kRdmidBadStatus},
      {"system common status", oneTrack({0x00, 0xF2, 0x00, 0x00}), kRdmidBadStatus},
      {"real-time status", oneTrack({0x00, 0xF8}), kRdmidBadStatus},
      {"split message not continued", oneTrack({0x00, 0xF0, 0x01, 0x43, 0x00, 0x90, 60, 1}), kRdmidSplitPending,
       true},
      {"split message open at the end of the track", oneTrack({0x00, 0xF0, 0x01, 0x43}), kRdmidSplitPending, true},
      {"delta time of five bytes", oneTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}), kRdmidTooLong},
      {"meta length of five bytes", oneTrack({0x00, 0xFF, 0x01, 0x81, 0x81, 0x81, 0x81, 0x01}), kRdmidTooLong},
      {"chunk ends inside a delta time", oneTrack({0x00, 0x90, 60, 1, 0x81}), kRdmidChunkTooShort},
      {"chunk ends inside a note", oneTrack({0x00, 0x90, 60}), kRdmidChunkTooShort},
      {"chunk ends before a meta length", oneTrack({0x00, 0xFF, 0x51}), kRdmidChunkTooShort},
      {"meta length past the end of the chunk", oneTrack({0x00, 0xFF, 0x01, 0x05, 'a', 'b'}), kRdmidChunkTooShort},
      {"system exclusive past the end of the chunk", oneTrack({0x00, 0xF0, 0x7F, 0x43}), kRdmidChunkTooShort},
      {"huge meta length in a huge chunk of a short file",
       MidiFileWriter().track().raw({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}).declareChunkLength(0xFFFFFFFF).bytes(),
       kRdmidReadError},
  };
  for (const MalformedCase& c : cases) {
    // Null callbacks do not switch off the checks: the codes must come out the same with nobody
    // listening.
    EXPECT_EQ(readSilently(c.bytes, c.split), c.expected) << c.name;
  }
}

// A file with something of every kind, cut after every byte and changed at every byte: the reader
// always ends with a code and never touches memory it does not own (run under the sanitizers).
std::vector<uint8_t> richFile() {
  MidiFileWriter midi(1, 480);
  midi.track().meta(0, 0x03, "Tempo").tempo(0, 500000).meta(0, 0x58, "\x04\x02\x18\x08").endOfTrack(0);
  // The event {38, 90} has no status byte and reuses that of the note-on before it, so the two
  // must stay together. A meta or system-exclusive event between them would make the file invalid.
  midi.track()
      .marker(0, "INSTRUMENT:Drums")
      .noteOn(0, 9, 36, 100)
      .event(240, {38, 90})
      .noteOff(240, 9, 36)
      .event(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7})
      .event(0, {0xF7, 0x01, 0x01})
      .event(10, {0xE9, 0x00, 0x40})
      .meta(0, 0x7F, "\x00\x41")
      .endOfTrack(0);
  return midi.bytes();
}

TEST(MidiReaderTest, EveryTruncationOfAValidFileFailsCleanly) {
  std::vector<uint8_t> bytes = richFile();
  // Without this check the loop could pass for the wrong reason, with the prefixes failing on a
  // fault already in the whole file.
  ASSERT_EQ(readSilently(bytes), kRdmidOk);
  for (size_t length = 0; length < bytes.size(); ++length) {
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
    // Even a cut exactly between the two tracks is a read error, because the header still counts
    // two. Any other cut leaves a chunk shorter than its declared length or its own header
    // incomplete.
    EXPECT_EQ(readSilently(prefix), kRdmidReadError) << length;
  }
}

TEST(MidiReaderTest, EveryByteChangeOfAValidFileEndsWithACode) {
  std::vector<uint8_t> bytes = richFile();
  for (size_t at = 0; at < bytes.size(); ++at) {
    // These sit at the edges of the byte ranges: 00 and 7F are the lowest and highest data bytes,
    // 80 is the lowest status, F7 continues or ends a system-exclusive message and FF starts a
    // meta event.
    for (uint8_t value : {0x00, 0x7F, 0x80, 0xF7, 0xFF}) {
      std::vector<uint8_t> changed = bytes;
      changed[at] = value;
      Trace out;
      // The recording callbacks are used here because they read the whole length they are given,
      // so a wrong length shows up as a bad memory access. Even offsets run with split messages
      // joined, odd ones without.
      int result = readTraced(changed, out, at % 2 == 0);
      // Success is allowed as well, since a changed note number or velocity, or a byte that
      // already had the value, leaves the file valid.
      EXPECT_TRUE(result >= kRdmidOk && result <= kRdmidOutOfMemory) << at;
    }
  }
}

}  // namespace
