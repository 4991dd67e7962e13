/*
 * Reads a Standard MIDI File in one forward pass and reports what it finds through callbacks,
 * holding one message in memory at a time. rdmid builds the callback table and runs a Reader,
 * which goes from the header to the tracks and from a track to its events. Reads inside a chunk
 * are counted against remaining_, and message_ gathers the bytes of meta, system-exclusive and
 * escaped events. Status codes drive the control flow: kRdmidOk has to be zero, and the first
 * other code, from a read or a callback, ends the run.
 */
#include "songs/Midi/rdmid.h"

// Sections: callback table, reader (bytes, chunks, events), entry point.

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The largest message a single variable-length size can announce, with its F0 byte. A split
// system-exclusive message may not grow past it either.
constexpr uint64_t kMaxMessage = uint64_t(1) << 28;
// Bounds how far the message buffer grows ahead of the bytes really read.
constexpr size_t kReadBlock = 64 * 1024;

// These values share runningStatus_ with real status bytes, 0x80 to 0xEF, and so lie outside that
// range. kNone holds until a track's first status byte, kUnusable after a meta or system event,
// which cancels running status.
enum RunningStatus : int { kNone = 0, kUnusable = -1 };

// ---- callback table ---------------------------------------------------------------------------

template <class... Args>
int ignore(void*, Args...) {
  return 0;
}

// The cast picks the instance of ignore whose parameters match the callback type, so one template
// stands in for all the signatures.
template <class Callback>
Callback orIgnore(Callback callback) {
  return callback ? callback : static_cast<Callback>(ignore);
}

// rdmid fills this by position, so the order must match there. Swapping neighbours of one type,
// such as noteOff and noteOn, would still compile. No entry is null after orIgnore, so Reader
// calls them unchecked.
struct Callbacks {
  RdmidHeader header;
  RdmidTrack trackStart, trackEnd;
  RdmidChannel2 noteOff, noteOn, polyphonicPressure, controller;
  RdmidChannel1 programChange, channelPressure, pitchBend;
  RdmidBytes systemExclusive;
  RdmidSequenceNumber sequenceNumber;
  RdmidMeta text;
  RdmidEndOfTrack endOfTrack;
  RdmidTempo tempo;
  RdmidSmpteOffset smpteOffset;
  RdmidTimeSignature timeSignature;
  RdmidKeySignature keySignature;
  RdmidBytes sequencerSpecific;
  RdmidMeta otherMeta;
  RdmidBytes arbitrary;
};

// A callback stops the read with any nonzero result; the value itself is not passed on.
int verdict(int callbackResult) { return callbackResult ? kRdmidStopped : kRdmidOk; }

// ---- reader -----------------------------------------------------------------------------------

class Reader {
 public:
  Reader(void* user, FILE* file, bool splitSysex, const Callbacks& callbacks)
      : user_(user), file_(file), splitSysex_(splitSysex), on_(callbacks) {}

  // Reads as many tracks as the header announces and leaves what follows them unread. With fewer
  // tracks in the file, the next chunk start fails.
  int run() {
    int trackCount = 0;
    if (int r = readHeader(trackCount)) return r;
    for (int index = 0; index < trackCount; ++index) {
      if (int r = readTrack(index)) return r;
    }
    return kRdmidOk;
  }

 private:
  // Bytes outside any chunk: the chunk tags and lengths.
  int readOutside(unsigned char* out, size_t count) {
    return fread(out, 1, count, file_) == count ? kRdmidOk : kRdmidReadError;
  }

  // A chunk with another tag ends the read; it is not skipped.
  int readChunkStart(const char tag[4]) {
    unsigned char bytes[8];
    if (int r = readOutside(bytes, 4)) return r;
    if (!std::equal(bytes, bytes + 4, tag)) return kRdmidBadChunk;
    if (int r = readOutside(bytes + 4, 4)) return r;
    // The length is big-endian: 00 00 00 06 gives 6. The casts come before the shifts because a
    // high byte of 0x80 or more, shifted by 24, would not fit an int.
    remaining_ = uint64_t(bytes[4]) << 24 | uint64_t(bytes[5]) << 16 | uint64_t(bytes[6]) << 8 | bytes[7];
    return kRdmidOk;
  }

  // Bytes inside the current chunk, counted against its length.
  int readByte(int& out) {
    // Checking the length first keeps an event from running into the next chunk, and tells a chunk
    // that ends early from a file that does.
    if (remaining_ == 0) return kRdmidChunkTooShort;
    int c = getc(file_);
    if (c == EOF) return kRdmidReadError;
    --remaining_;
    out = c;
    return kRdmidOk;
  }

  int readBigEndian16(int& out) {
    int high = 0, low = 0;
    if (int r = readByte(high)) return r;
    if (int r = readByte(low)) return r;
    out = high << 8 | low;
    return kRdmidOk;
  }

  // Seven bits per byte, high group first, with the top bit set on all but the last: 83 60 gives 3
  // << 7 | 0x60 = 480. A fourth byte with its top bit set is an error, so the largest value is
  // 2^28 - 1.
  int readVariableLength(uint32_t& out) {
    out = 0;
    for (int count = 0; count < 4; ++count) {
      int c = 0;
      if (int r = readByte(c)) return r;
      out = out << 7 | uint32_t(c & 0x7F);
      if (!(c & 0x80)) return kRdmidOk;
    }
    return kRdmidTooLong;
  }

  // Appends length bytes of the chunk to the message. The buffer grows with the bytes actually
  // read, so a size that lies costs nothing before the file runs out.
  int appendToMessage(uint32_t length) {
    if (length > remaining_) return kRdmidChunkTooShort;
    // The message may already hold the F0 byte and earlier packets, so the sum is checked, not
    // just this length.
    if (message_.size() + length > kMaxMessage) return kRdmidTooLong;
    for (size_t left = length; left > 0;) {
      size_t block = std::min(left, kReadBlock);
      size_t start = message_.size();
      message_.resize(start + block);
      size_t got = fread(message_.data() + start, 1, block, file_);
      remaining_ -= got;
      // The file ended inside the chunk; the part of the block that was not filled is cut off
      // again.
      if (got < block) {
        message_.resize(start + got);
        return kRdmidReadError;
      }
      left -= block;
    }
    return kRdmidOk;
  }

  // Reads and drops the bytes instead of seeking, so it also works on a stream that cannot seek.
  int skipRestOfChunk() {
    unsigned char sink[4096];
    while (remaining_ > 0) {
      size_t block = size_t(std::min<uint64_t>(remaining_, sizeof sink));
      if (fread(sink, 1, block, file_) != block) return kRdmidReadError;
      remaining_ -= block;
    }
    return kRdmidOk;
  }

  // The message as reported: its bytes with a zero byte after them, so text can be read as a
  // C string and an empty message still has a valid address.
  const unsigned char* terminatedMessage() {
    // The zero counts in size() from here on, so callers take the length beforehand, and the
    // buffer must be cleared or reassigned before the next message.
    message_.push_back(0);
    return message_.data();
  }
  uint32_t messageLength() const { return uint32_t(message_.size()); }

  int readHeader(int& trackCount) {
    if (int r = readChunkStart("MThd")) return r;
    int format = 0, division = 0;
    if (int r = readBigEndian16(format)) return r;
    if (int r = readBigEndian16(trackCount)) return r;
    if (int r = readBigEndian16(division)) return r;
    if (int r = verdict(on_.header(user_, format, trackCount, division))) return r;
    // A header may be longer than the six bytes used; skipping the rest puts the file at the first
    // track's tag.
    return skipRestOfChunk();
  }

  // Time, running status and a pending split message do not carry over between tracks. An empty
  // chunk still gets trackStart and trackEnd.
  int readTrack(int index) {
    if (int r = readChunkStart("MTrk")) return r;
    ticks_ = 0;
    runningStatus_ = kNone;
    splitPending_ = false;
    if (int r = verdict(on_.trackStart(user_, index))) return r;
    // The chunk length ends the track, not the end-of-track event, so events after that one are
    // still reported.
    while (remaining_ > 0) {
      if (int r = readEvent()) return r;
    }
    if (splitPending_) return kRdmidSplitPending;
    return verdict(on_.trackEnd(user_, index));
  }

  int readEvent() {
    uint32_t delta = 0;
    if (int r = readVariableLength(delta)) return r;
    // Files store the time since the previous event; callbacks get the sum since the start of the
    // track.
    ticks_ += delta;
    int byte = 0;
    if (int r = readByte(byte)) return r;
    // Only a continuation packet may follow an unfinished system-exclusive message. Another event
    // could overwrite the part held in message_.
    if (splitPending_ && byte != 0xF7) return kRdmidSplitPending;
    // A byte below 0x80 is data under running status: after 90 3E 64, the bytes 00 3E 00 are a
    // delta of 0 and another note-on whose first data byte is 3E.
    if (byte < 0x80) {
      if (runningStatus_ == kNone) return kRdmidNoRunningStatus;
      if (runningStatus_ == kUnusable) return kRdmidBadStatus;
      return channelMessage(runningStatus_, byte);
    }
    if (byte < 0xF0) {
      runningStatus_ = byte;
      int first = 0;
      if (int r = readByte(first)) return r;
      return channelMessage(byte, first);
    }
    runningStatus_ = kUnusable;
    switch (byte) {
      case 0xFF: return metaEvent();
      case 0xF0: return systemExclusive();
      case 0xF7: return escapedPacket();
      default: return kRdmidBadStatus;
    }
  }

  int channelMessage(int status, int first) {
    int kind = status & 0xF0, channel = status & 0x0F;
    // These two kinds have one data byte. They return before the second read, which would swallow
    // the next event's delta time.
    if (kind == 0xC0) return verdict(on_.programChange(user_, ticks_, channel, first));
    if (kind == 0xD0) return verdict(on_.channelPressure(user_, ticks_, channel, first));
    int second = 0;
    if (int r = readByte(second)) return r;
    switch (kind) {
      case 0x80: return verdict(on_.noteOff(user_, ticks_, channel, first, second));
      case 0x90: return verdict(on_.noteOn(user_, ticks_, channel, first, second));
      case 0xA0: return verdict(on_.polyphonicPressure(user_, ticks_, channel, first, second));
      case 0xB0: return verdict(on_.controller(user_, ticks_, channel, first, second));
      // Only 0xE0 is left here. The low seven bits come first and the centre is moved to 0: 00 40
      // gives (64 << 7 | 0) - 8192 = 0.
      default: return verdict(on_.pitchBend(user_, ticks_, channel, (second << 7 | first) - 8192));
    }
  }

  int metaEvent() {
    int type = 0;
    uint32_t length = 0;
    if (int r = readByte(type)) return r;
    if (int r = readVariableLength(length)) return r;
    message_.clear();
    // The whole payload is read before the type is looked at, so unknown types and surplus bytes
    // leave the file at the next event.
    if (int r = appendToMessage(length)) return r;
    // Events shorter than their fixed layout read the missing bytes as 0.
    auto padded = [this](size_t size) {
      if (message_.size() < size) message_.resize(size, 0);
      return message_.data();
    };
    if (type >= 1 && type <= 15) return verdict(on_.text(user_, ticks_, type, length, terminatedMessage()));
    switch (type) {
      case 0x00: {
        const unsigned char* b = padded(2);
        return verdict(on_.sequenceNumber(user_, ticks_, b[0] << 8 | b[1]));
      }
      case 0x2F: return verdict(on_.endOfTrack(user_, ticks_));
      case 0x51: {
        const unsigned char* b = padded(3);
        // Three bytes, high first: 07 A1 20 gives 500000 microseconds per quarter note.
        return verdict(on_.tempo(user_, ticks_, uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2]));
      }
      case 0x54: {
        const unsigned char* b = padded(5);
        return verdict(on_.smpteOffset(user_, ticks_, b[0], b[1], b[2], b[3], b[4]));
      }
      case 0x58: {
        const unsigned char* b = padded(4);
        // The file holds the exponent: 3 means 1 << 3 = 8. Shifting a 32-bit value by 32 or more
        // is undefined, so such exponents are reported as 0.
        uint32_t denominator = b[1] < 32 ? uint32_t(1) << b[1] : 0;
        return verdict(on_.timeSignature(user_, ticks_, b[0], denominator, b[2], b[3]));
      }
      case 0x59: {
        const unsigned char* b = padded(2);
        // The sign matters: FD is -3, three flats.
        return verdict(on_.keySignature(user_, ticks_, static_cast<signed char>(b[0]), b[1]));
      }
      case 0x7F: return verdict(on_.sequencerSpecific(user_, ticks_, length, terminatedMessage()));
      default: return verdict(on_.otherMeta(user_, ticks_, type, length, terminatedMessage()));
    }
  }

  // Has to run before terminatedMessage, whose zero would hide the F7.
  bool messageEndsWithF7() const { return message_.size() > 1 && message_.back() == 0xF7; }

  int reportSystemExclusive() {
    uint32_t length = messageLength();
    return verdict(on_.systemExclusive(user_, ticks_, length, terminatedMessage()));
  }

  int systemExclusive() {
    uint32_t length = 0;
    if (int r = readVariableLength(length)) return r;
    // F0 is not part of the stored length but is reported with the message, so a stored length of
    // 5 is reported as 6.
    message_.assign(1, 0xF0);
    if (int r = appendToMessage(length)) return r;
    // With splitting off, a message without a closing F7 is reported as it stands.
    if (splitSysex_ && !messageEndsWithF7()) {
      splitPending_ = true;
      return kRdmidOk;
    }
    return reportSystemExclusive();
  }

  // F7 has two meanings. With a message pending it continues it: F0 02 43 12 and later F7 02 01 F7
  // become F0 43 12 01 F7. Otherwise its bytes go to the arbitrary callback without the F7 status
  // byte.
  int escapedPacket() {
    uint32_t length = 0;
    if (int r = readVariableLength(length)) return r;
    if (splitPending_) {
      if (int r = appendToMessage(length)) return r;
      if (!messageEndsWithF7()) return kRdmidOk;
      splitPending_ = false;
      // ticks_ has moved on with the deltas in between, so the message carries the time of its
      // last packet.
      return reportSystemExclusive();
    }
    message_.clear();
    if (int r = appendToMessage(length)) return r;
    uint32_t size = messageLength();
    return verdict(on_.arbitrary(user_, ticks_, size, terminatedMessage()));
  }

  void* user_;
  FILE* file_;
  bool splitSysex_;
  Callbacks on_;
  uint64_t remaining_ = 0;  // bytes left in the current chunk
  RdmidTicks ticks_ = 0;
  int runningStatus_ = kNone;
  // While this is set, message_ holds the start of an unfinished system-exclusive message and must
  // not be cleared.
  bool splitPending_ = false;
  // Reused from event to event, so a pointer given to a callback is good only until the callback
  // returns.
  std::vector<unsigned char> message_;
};

}  // namespace

// ---- entry point ------------------------------------------------------------------------------

int rdmid(void* user, FILE* file, int splitSysex, RdmidHeader header, RdmidTrack trackStart, RdmidTrack trackEnd,
          RdmidChannel2 noteOff, RdmidChannel2 noteOn, RdmidChannel2 polyphonicPressure, RdmidChannel2 controller,
          RdmidChannel1 programChange, RdmidChannel1 channelPressure, RdmidChannel1 pitchBend,
          RdmidBytes systemExclusive, RdmidSequenceNumber sequenceNumber, RdmidMeta text,
          RdmidEndOfTrack endOfTrack, RdmidTempo tempo, RdmidSmpteOffset smpteOffset,
          RdmidTimeSignature timeSignature, RdmidKeySignature keySignature, RdmidBytes sequencerSpecific,
          RdmidMeta otherMeta, RdmidBytes arbitrary) {
  if (!file) return kRdmidReadError;
  Callbacks callbacks = {orIgnore(header),          orIgnore(trackStart),      orIgnore(trackEnd),
                         orIgnore(noteOff),         orIgnore(noteOn),          orIgnore(polyphonicPressure),
                         orIgnore(controller),      orIgnore(programChange),   orIgnore(channelPressure),
                         orIgnore(pitchBend),       orIgnore(systemExclusive), orIgnore(sequenceNumber),
                         orIgnore(text),            orIgnore(endOfTrack),      orIgnore(tempo),
                         orIgnore(smpteOffset),     orIgnore(timeSignature),   orIgnore(keySignature),
                         orIgnore(sequencerSpecific), orIgnore(otherMeta),     orIgnore(arbitrary)};
  // Growing message_ can run out of memory, which becomes a status code here. A bad_alloc thrown
  // by a callback is reported the same way; other exceptions pass through.
  try {
    return Reader(user, file, splitSysex != 0, callbacks).run();
  } catch (const std::bad_alloc&) {
    return kRdmidOutOfMemory;
  }
}
