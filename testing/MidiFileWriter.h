#pragma once
// Builds Standard MIDI Files in memory for tests: well-formed ones through the event helpers, and
// broken ones through raw() bytes and overridden header or chunk fields.
//
//   MidiFileWriter midi(1, 480);
//   midi.track().tempo(0, 500000).endOfTrack(0);
//   midi.track().noteOn(0, 0, 60, 100).noteOff(480, 0, 60).endOfTrack(0);
//   std::vector<uint8_t> bytes = midi.bytes();

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MidiFileWriter {
 public:
  explicit MidiFileWriter(uint16_t format = 1, uint16_t division = 480);

  // Starts a new "MTrk" chunk; the event helpers below write into the latest one.
  MidiFileWriter& track();

  MidiFileWriter& noteOn(uint32_t delta, int channel, int note, int velocity);
  MidiFileWriter& noteOff(uint32_t delta, int channel, int note, int velocity = 0);
  MidiFileWriter& tempo(uint32_t delta, uint32_t microsecondsPerQuarter);
  MidiFileWriter& meta(uint32_t delta, uint8_t type, std::string_view data);
  MidiFileWriter& marker(uint32_t delta, std::string_view text) { return meta(delta, 6, text); }
  MidiFileWriter& endOfTrack(uint32_t delta = 0) { return meta(delta, 0x2F, {}); }
  // The delta time, then the given bytes as they are: running status, system exclusive, junk.
  MidiFileWriter& event(uint32_t delta, std::initializer_list<uint8_t> bytes);
  // Bytes appended to the latest chunk with no delta time in front.
  MidiFileWriter& raw(std::initializer_list<uint8_t> bytes);

  // Header and chunk fields that differ from what was written.
  MidiFileWriter& declareTrackCount(uint16_t count);
  MidiFileWriter& declareChunkLength(uint32_t length);  // of the latest chunk

  std::vector<uint8_t> bytes() const;
  bool writeTo(const std::string& path) const;

  static void appendVariableLength(std::vector<uint8_t>& out, uint32_t value);

 private:
  struct Chunk {
    std::vector<uint8_t> data;
    std::optional<uint32_t> declaredLength;
  };
  std::vector<uint8_t>& current();

  uint16_t format_;
  uint16_t division_;
  std::optional<uint16_t> declaredTrackCount_;
  std::vector<Chunk> tracks_;
};
