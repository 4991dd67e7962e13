/*
 * Pins the exact bytes the writer emits, so that tests built on it can rely on their input: the
 * variable-length encoding, a whole small file, and a file whose header fields are deliberately
 * wrong.
 */
#include "testing/MidiFileWriter.h"

#include <gtest/gtest.h>

namespace {

// The values sit on both sides of the change from one byte to two, and at the largest number that
// four bytes hold.
TEST(MidiFileWriterTest, VariableLengthNumbersUseSevenBitGroupsMostSignificantFirst) {
  struct Case {
    uint32_t value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0x00, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    MidiFileWriter::appendVariableLength(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
  }
}

TEST(MidiFileWriterTest, WritesHeaderAndTrackChunksWithTheirLengths) {
  MidiFileWriter midi(0, 96);
  // The delta 0x80 takes two bytes, the note three and the end of track four, which makes the
  // chunk length 9.
  midi.track().noteOn(0x80, 1, 60, 100).endOfTrack();
  std::vector<uint8_t> expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                   'M', 'T', 'r', 'k', 0, 0, 0, 9,
                                   0x81, 0x00, 0x91, 60, 100,
                                   0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(midi.bytes(), expected);
}

TEST(MidiFileWriterTest, DeclaredFieldsOverrideTheCountedOnes) {
  MidiFileWriter midi;
  midi.track().raw({1, 2}).declareChunkLength(0x01020304).declareTrackCount(7);
  std::vector<uint8_t> bytes = midi.bytes();
  ASSERT_EQ(bytes.size(), 14u + 8u + 2u);
  // The header is 14 bytes with the track count at 10 and 11; the chunk length follows the four
  // letters of "MTrk", at 18 to 21.
  EXPECT_EQ(bytes[11], 7);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.begin() + 22), (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
