/*
 * Builds a Standard MIDI File in two stages. Event helpers append encoded bytes to the last chunk
 * in tracks_, and bytes() later wraps each chunk's data in its header. noteOn, noteOff and tempo
 * go through event() or meta(), which put the delta time first, while raw() adds bytes alone.
 * Lengths and the track count are computed at output unless a declared value replaces them, so a
 * declare call may come before or after the events it concerns.
 */
#include "testing/MidiFileWriter.h"

#include <fstream>

namespace {

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int byteCount) {
  for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

}  // namespace

MidiFileWriter::MidiFileWriter(uint16_t format, uint16_t division) : format_(format), division_(division) {}

MidiFileWriter& MidiFileWriter::track() {
  tracks_.emplace_back();
  return *this;
}

// Starts a chunk when there is none, so events may be written without calling track() first. The
// reference is good only until the next track(), which may move the chunks.
std::vector<uint8_t>& MidiFileWriter::current() {
  if (tracks_.empty()) track();
  return tracks_.back().data;
}

// Splits off seven bits at a time, lowest first, then writes them in reverse with the high bit set
// on all but the last byte. 480 gives the groups 0x60 and 3, written as 83 60. Five groups hold
// any 32-bit value, and zero still yields one byte.
void MidiFileWriter::appendVariableLength(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = uint8_t(value & 0x7F);
    value >>= 7;
  } while (value);
  while (count > 1) out.push_back(uint8_t(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

// The channel is not masked: it must be 0 to 15, or it would change the event kind in the upper
// four bits.
MidiFileWriter& MidiFileWriter::noteOn(uint32_t delta, int channel, int note, int velocity) {
  return event(delta, {uint8_t(0x90 | channel), uint8_t(note), uint8_t(velocity)});
}

MidiFileWriter& MidiFileWriter::noteOff(uint32_t delta, int channel, int note, int velocity) {
  return event(delta, {uint8_t(0x80 | channel), uint8_t(note), uint8_t(velocity)});
}

MidiFileWriter& MidiFileWriter::tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
  // The tempo is three bytes, high byte first: 500000 becomes 07 A1 20. Bits above the 24th are
  // dropped.
  std::string data;
  for (int shift = 16; shift >= 0; shift -= 8) data.push_back(char(microsecondsPerQuarter >> shift));
  return meta(delta, 0x51, data);
}

MidiFileWriter& MidiFileWriter::meta(uint32_t delta, uint8_t type, std::string_view data) {
  std::vector<uint8_t>& out = current();
  appendVariableLength(out, delta);
  out.push_back(0xFF);
  out.push_back(type);
  appendVariableLength(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return *this;
}

MidiFileWriter& MidiFileWriter::event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
  appendVariableLength(current(), delta);
  return raw(bytes);
}

MidiFileWriter& MidiFileWriter::raw(std::initializer_list<uint8_t> bytes) {
  std::vector<uint8_t>& out = current();
  out.insert(out.end(), bytes.begin(), bytes.end());
  return *this;
}

MidiFileWriter& MidiFileWriter::declareTrackCount(uint16_t count) {
  declaredTrackCount_ = count;
  return *this;
}

MidiFileWriter& MidiFileWriter::declareChunkLength(uint32_t length) {
  // Called for its side effect: it makes sure tracks_.back() exists.
  current();
  tracks_.back().declaredLength = length;
  return *this;
}

std::vector<uint8_t> MidiFileWriter::bytes() const {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  appendBigEndian(out, 6, 4);
  appendBigEndian(out, format_, 2);
  appendBigEndian(out, declaredTrackCount_.value_or(uint16_t(tracks_.size())), 2);
  appendBigEndian(out, division_, 2);
  for (const Chunk& chunk : tracks_) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    appendBigEndian(out, chunk.declaredLength.value_or(uint32_t(chunk.data.size())), 4);
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  }
  return out;
}

bool MidiFileWriter::writeTo(const std::string& path) const {
  std::vector<uint8_t> data = bytes();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return bool(file);
}
