/*
 * Checks the buffer arithmetic on bare numbers, then reads a generated one-second song to its end,
 * and last tries a path with no file. The tests that need files work in a fresh folder and remove
 * it when they finish.
 */
#include "songs/CCoreAudioLite/Utilities/CAudioFile.h"

#include <gtest/gtest.h>

#include "platform/audio/AudioTestSongs.h"

namespace {

TEST(CAudioFileTest, BufferSizesFollowTheOneSecondRule) {
  struct Case {
    double rate;
    uint32_t framesPerPacket;
    uint32_t maxPacketSize;
    uint32_t size;
    uint32_t packets;
  };
  // The first row runs as 44100 / 1024 * 1536 = 66150, cut to 65536, and 65536 / 1536 leaves 42
  // whole packets.
  const Case cases[] = {
      {44100, 1024, 1536, 65536, 42},  // 66150 clamped
      {44100, 1024, 300, 16384, 54},   // 12919 raised
      {48000, 1024, 1000, 46875, 46},  // within the range
      {44100, 0, 500, 65536, 131},     // variable frames: 64 KB
      {44100, 0, 70000, 70000, 1},     // a packet larger than 64 KB gets a buffer of its own
      {8000, 1, 100000, 65536, 0},     // huge: clamped even below one packet
  };
  for (const Case& c : cases) {
    // The rule looks only at the rate and the frames per packet, so the other fields keep their
    // defaults.
    AudioStreamDescription format;
    format.sampleRate = c.rate;
    format.framesPerPacket = c.framesPerPacket;
    CAudioFileBufferSizing sizing = audioFileBufferSizing(format, c.maxPacketSize);
    EXPECT_EQ(sizing.bufferSize, c.size) << c.rate << " " << c.framesPerPacket << " " << c.maxPacketSize;
    EXPECT_EQ(sizing.packetsToRead, c.packets) << c.maxPacketSize;
  }
}

TEST(CAudioFileTest, ReadsTheSongInBuffers) {
  auto folder = audio_test::freshFolder();
  auto song = audio_test::makeSong(folder, 1.0);
  Ref<CAudioFile> file = CAudioFile::createWithFile(song.string());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->bufferSize(), 65536u);
  EXPECT_EQ(file->packetsToRead(), 42u);
  ASSERT_TRUE(file->packetDescriptions());
  int64_t frames = 0;
  CAudioFileBuffer buffer;
  int64_t packets = 0;
  for (;;) {
    ASSERT_EQ(file->read(&buffer), kAudioStatusOK);
    // The end of the song is no error: the read succeeds with 0 bytes.
    if (buffer.dataByteSize == 0) break;
    EXPECT_EQ(buffer.numberChannels, 2u);
    EXPECT_LE(buffer.dataByteSize, file->bufferSize());
    // Counts reads, not packets. A read takes at most 42 packets, or 43008 frames at 1024 each,
    // which is less than a second at 44100 Hz, hence at least two.
    packets += 1;
  }
  EXPECT_GE(packets, 2);
  // The index just after the last packet still translates; the fallback to the last packet shows
  // only further out, at + 5.
  frames = file->packetToFrame(file->packetCount());
  EXPECT_EQ(frames, file->packetCount() * 1024);
  EXPECT_EQ(file->packetToFrame(file->packetCount() + 5), (file->packetCount() - 1) * 1024) << "past the end";
  EXPECT_EQ(file->packetToFrame(-1), -1);
  std::vector<uint8_t> cookie;
  uint32_t size = 0;
  ASSERT_EQ(file->getCookieDataSize(&cookie, &size), kAudioStatusOK);
  EXPECT_EQ(size, cookie.size());
  EXPECT_FALSE(cookie.empty());
  std::filesystem::remove_all(folder);
}

TEST(CAudioFileTest, NoFileNoReader) {
  auto folder = audio_test::freshFolder();
  // The folder is new and empty, so opening fails and createWithFile returns nil.
  EXPECT_FALSE(CAudioFile::createWithFile((folder / "audio.m4a").string()));
  std::filesystem::remove_all(folder);
}

}  // namespace
