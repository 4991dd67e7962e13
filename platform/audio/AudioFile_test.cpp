/*
 * Checks opening, properties, translations, packet reads and decoding against a generated
 * 2.5-second AAC song. The song is made once for the whole suite and the tests only read it, so
 * their order does not matter. The numbers expected throughout follow from its 109 packets of 1024
 * stereo frames, 111616 frames in total. Further tests cover files that must be refused and when
 * FFmpeg gets loaded.
 */
#include "platform/audio/AudioFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioTestSongs.h"
#include "testing/MappedLibrary.h"

namespace {

class AudioFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = audio_test::freshFolder();
    song_ = audio_test::makeSong(folder_, 2.5);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

  std::unique_ptr<AudioFile> open() {
    std::unique_ptr<AudioFile> file;
    EXPECT_EQ(AudioFile::open(song_.string(), file), kAudioStatusOK);
    return file;
  }
  // Fetches a fixed-size property by value. T must be exactly the type the property is stored as,
  // since both the room offered and the size returned are compared with sizeof(T).
  template <class T>
  T property(const AudioFile& file, uint32_t id) {
    T value{};
    uint32_t size = sizeof value;
    EXPECT_EQ(file.getProperty(id, &size, &value), kAudioStatusOK) << fourCharText(id);
    EXPECT_EQ(size, sizeof value);
    return value;
  }

  static std::filesystem::path folder_;
  static std::filesystem::path song_;
};
std::filesystem::path AudioFileTest::folder_;
std::filesystem::path AudioFileTest::song_;

TEST_F(AudioFileTest, DescribesAnAACSong) {
  auto file = open();
  ASSERT_TRUE(file);
  auto format = property<AudioStreamDescription>(*file, kAudioFilePropertyDataFormat);
  EXPECT_EQ(format.sampleRate, 44100.0);
  EXPECT_EQ(format.formatID, kAudioFormatAAC);
  EXPECT_EQ(format.framesPerPacket, 1024u);
  EXPECT_EQ(format.bytesPerPacket, 0u);
  EXPECT_EQ(format.channelsPerFrame, 2u);
  // 2.5 s of signal after 1024 priming frames, in whole packets.
  int64_t packets = property<int64_t>(*file, kAudioFilePropertyAudioDataPacketCount);
  // 1024 priming frames and 110250 of signal make 111274 frames, or 108.7 packets, rounded up to
  // 109.
  EXPECT_EQ(packets, 109);
  // 768 bytes for each of two channels, whatever the packets really need.
  EXPECT_EQ(property<uint32_t>(*file, kAudioFilePropertyPacketSizeUpperBound), 1536u);
  uint32_t largest = property<uint32_t>(*file, kAudioFilePropertyMaximumPacketSize);
  EXPECT_GT(largest, 0u);
  EXPECT_LE(largest, 1536u);
  EXPECT_DOUBLE_EQ(property<double>(*file, kAudioFilePropertyEstimatedDuration), 2.5);
  auto table = property<AudioPacketTableInfo>(*file, kAudioFilePropertyPacketTableInfo);
  EXPECT_EQ(table.primingFrames, 1024);
  EXPECT_EQ(table.numberValidFrames, 110250);
  // The three parts must add up to whole packets: 1024 + 110250 + 342 = 111616.
  EXPECT_EQ(table.primingFrames + table.numberValidFrames + table.remainderFrames, packets * 1024);

  uint32_t cookieSize = 0;
  // The cookie's length varies, so its size is asked for first and the buffer made to fit.
  ASSERT_EQ(file->getPropertyInfo(kAudioFilePropertyMagicCookieData, &cookieSize, nullptr), kAudioStatusOK);
  std::vector<uint8_t> cookie(cookieSize);
  ASSERT_EQ(file->getProperty(kAudioFilePropertyMagicCookieData, &cookieSize, cookie.data()), kAudioStatusOK);
  // AAC LC (object type 2), 44.1 kHz (index 4), two channels.
  ASSERT_GE(cookie.size(), 2u);
  // The fields are 5, 4 and 4 bits long and cross the byte boundary: 00010, 0100, 0010, then three
  // zero bits.
  EXPECT_EQ(cookie[0], 0x12);
  EXPECT_EQ(cookie[1], 0x10);
  EXPECT_EQ(file->setProperty(kAudioFilePropertyDataFormat, sizeof format, &format), kAudioStatusNotWritable);
}

TEST_F(AudioFileTest, TranslatesPacketsAndFrames) {
  auto file = open();
  ASSERT_TRUE(file);
  struct Case {
    uint32_t property;
    int64_t in;
    AudioStatus status;
    int64_t out;
    uint32_t offset;
  };
  // The edges matter most. Packet 109 is one past the last and still gives the total, while 110
  // fails. Frame 111615 is the last one, 1023 into packet 108, which starts at 110592. Frame
  // 111617 is just beyond the total.
  const Case cases[] = {
      {kAudioFilePropertyPacketToFrame, 0, kAudioStatusOK, 0, 0},
      {kAudioFilePropertyPacketToFrame, 10, kAudioStatusOK, 10240, 0},
      {kAudioFilePropertyPacketToFrame, 109, kAudioStatusOK, 111616, 0},
      {kAudioFilePropertyPacketToFrame, 110, kAudioStatusEndOfFile, 0, 0},
      {kAudioFilePropertyPacketToFrame, -1, kAudioStatusParameter, 0, 0},
      {kAudioFilePropertyFrameToPacket, 1500, kAudioStatusOK, 1, 476},
      {kAudioFilePropertyFrameToPacket, 111615, kAudioStatusOK, 108, 1023},
      {kAudioFilePropertyFrameToPacket, 111617, kAudioStatusEndOfFile, 0, 0},
  };
  for (const Case& c : cases) {
    AudioFramePacketTranslation translation;
    (c.property == kAudioFilePropertyPacketToFrame ? translation.packet : translation.frame) = c.in;
    uint32_t size = sizeof translation;
    ASSERT_EQ(file->getProperty(c.property, &size, &translation), c.status) << fourCharText(c.property) << " " << c.in;
    // A failed translation leaves no result to compare.
    if (c.status != kAudioStatusOK) continue;
    EXPECT_EQ(c.property == kAudioFilePropertyPacketToFrame ? translation.frame : translation.packet, c.out) << c.in;
    if (c.property == kAudioFilePropertyFrameToPacket) {
      EXPECT_EQ(translation.frameOffsetInPacket, c.offset);
    }
  }
}

TEST_F(AudioFileTest, ReadsWholePacketsWithinTheRoomGiven) {
  auto file = open();
  ASSERT_TRUE(file);
  std::vector<uint8_t> out(4096);
  AudioPacketDescription descriptions[128];
  struct Case {
    int64_t start;
    uint32_t packets;
    uint32_t room;
  };
  // The cases vary what ends a read: the count asked for, the room (700 bytes), or the end of the
  // song, with at most nine packets left from 100. Starting at 109 must succeed with nothing read.
  for (const Case& c : {Case{0, 128, 4096}, Case{5, 3, 4096}, Case{100, 128, 4096}, Case{0, 128, 700}, Case{109, 4, 4096}}) {
    uint32_t bytes = c.room;
    uint32_t packets = c.packets;
    ASSERT_EQ(file->readPacketData(c.start, &bytes, descriptions, &packets, out.data()), kAudioStatusOK);
    EXPECT_LE(bytes, c.room);
    EXPECT_LE(packets, c.packets);
    EXPECT_LE(int64_t(packets), 109 - c.start);
    // Adds up the sizes to check that the packets lie in out without gaps, starting at 0, and fill
    // exactly the bytes reported.
    uint32_t next = 0;
    for (uint32_t i = 0; i < packets; ++i) {
      EXPECT_EQ(descriptions[i].startOffset, int64_t(next));
      next += descriptions[i].dataByteSize;
    }
    EXPECT_EQ(next, bytes);
    // The next packet would not have fitted, unless the read stopped at the count or the end.
    if (packets < c.packets && c.start + packets < 109) {
      // Reads the packet after the run on its own, to show that its size would have exceeded the
      // room.
      AudioPacketDescription following;
      uint32_t oneByteCount = 4096, one = 1;
      std::vector<uint8_t> scratch(4096);
      ASSERT_EQ(file->readPacketData(c.start + packets, &oneByteCount, &following, &one, scratch.data()), kAudioStatusOK);
      EXPECT_GT(bytes + following.dataByteSize, c.room);
    }
  }
}

// Sends every packet through AudioDecoder and compares the samples with a separate decode of the
// same song, which covers the cookie, the packet boundaries and the conversion to float together.
TEST_F(AudioFileTest, DecodedWithItsCookieMatchesFFmpeg) {
  auto file = open();
  ASSERT_TRUE(file);
  // 64 is only the room offered; the call lowers it to the real length and the vector is cut to
  // match, so no stray bytes reach the decoder.
  uint32_t cookieSize = 64;
  std::vector<uint8_t> cookie(cookieSize);
  ASSERT_EQ(file->getProperty(kAudioFilePropertyMagicCookieData, &cookieSize, cookie.data()), kAudioStatusOK);
  cookie.resize(cookieSize);
  std::unique_ptr<AudioDecoder> decoder;
  ASSERT_EQ(AudioDecoder::create(file->format(), cookie, decoder), kAudioStatusOK);
  std::vector<float> pcm;
  std::vector<uint8_t> packet(2048);
  for (int64_t i = 0; i < file->packetCount(); ++i) {
    uint32_t bytes = uint32_t(packet.size()), count = 1;
    ASSERT_EQ(file->readPacketData(i, &bytes, nullptr, &count, packet.data()), kAudioStatusOK);
    ASSERT_EQ(decoder->decodePacket(packet.data(), bytes, pcm), kAudioStatusOK);
  }
  // ffmpeg leaves out the encoder's priming frames; we play them, as the packets hold them.
  std::vector<float> expected = audio_test::ffmpegDecode(song_);
  // Every packet yields its full 1024 stereo frames, priming and remainder included: 223232
  // floats.
  ASSERT_EQ(pcm.size(), size_t(109 * 1024 * 2));
  ASSERT_EQ(expected.size(), pcm.size() - 1024 * 2);
  // The offset of 2048 floats skips the 1024 priming frames in two channels.
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_FLOAT_EQ(pcm[i + 2048], expected[i]) << i;
}

TEST_F(AudioFileTest, FilesThatAreNotSongsDoNotOpen) {
  std::ofstream(folder_ / "noise.m4a", std::ios::binary) << std::string(5000, '\x5a');
  // Opening the stream for writing is enough to create a file of zero bytes.
  std::ofstream(folder_ / "empty.m4a", std::ios::binary);
  {
    // Keeps only the first 3000 bytes of a real song, so the start looks right but the rest is
    // gone.
    std::ifstream in(song_, std::ios::binary);
    std::string head(3000, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    std::ofstream(folder_ / "cut.m4a", std::ios::binary) << head;
  }
  struct Case {
    const char* name;
    AudioStatus status;
  };
  for (const Case& c : {Case{"missing.m4a", kAudioStatusFileNotFound}, Case{"noise.m4a", kAudioStatusInvalidFile},
                        Case{"empty.m4a", kAudioStatusInvalidFile}, Case{"cut.m4a", kAudioStatusInvalidFile}}) {
    std::unique_ptr<AudioFile> file;
    EXPECT_EQ(AudioFile::open((folder_ / c.name).string(), file), c.status) << c.name;
    // A failed open must also leave no object behind.
    EXPECT_FALSE(file) << c.name;
  }
}


// FFmpeg brings a hundred libraries; a program that never opens a song must not pay for them.
TEST_F(AudioFileTest, FFmpegIsLoadedWhenTheFirstSongOpensAndNotBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, which has opened nothing yet
  // The statement runs in the child process, so its findings come back as the exit code: 0 only if
  // the library was absent before the open, the open succeeded and the library is mapped
  // afterwards.
  EXPECT_EXIT(
      {
        bool before = isLibraryMapped("libavformat");
        std::unique_ptr<AudioFile> file;
        AudioStatus status = AudioFile::open(song_.string(), file);
        std::exit(!before && status == kAudioStatusOK && isLibraryMapped("libavformat") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
