/*
 * Runs the OpenAL classes against OpenAL Soft with files that ffmpeg writes on the spot, so ffmpeg
 * must be on the path. The fixture gives each of its tests a temporary folder and a context made
 * current on a fresh device. The last test stands apart from the fixture, because it needs a
 * process in which OpenAL was not loaded yet.
 */
#include "songs/CCoreAudioLite/OpenAL/COpenALSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/audio/AudioTypes.h"
#include "songs/CCoreAudioLite/OpenAL/COpenAL.h"
#include "songs/CCoreAudioLite/OpenAL/OpenALLibrary.h"
#include "testing/MappedLibrary.h"

namespace {

namespace fs = std::filesystem;

// OpenAL Soft on its null output, whatever the machine's configuration says: no sound card.
void useTheNullOutput() {
  // OpenAL Soft reads these when it initialises, so they must be set before the first device
  // opens. The 1 replaces a value already in the environment.
  setenv("ALSOFT_DRIVERS", "null", 1);
  setenv("ALSOFT_CONF", "/dev/null", 1);
}

// Sources are locals of the tests, so they are deleted before openAL_, which lives until the
// fixture object is destroyed. Their OpenAL calls need that context to be current.
class COpenALTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { useTheNullOutput(); }
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bopbop-openal-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in the string, so folder_ is taken from
    // it afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
    openAL_ = COpenAL::create();
    ASSERT_TRUE(openAL_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Loaded by the device SetUp opened.
  static const OpenALLibrary& al() { return *OpenALLibrary::shared(); }

  // One second of a sine, written by ffmpeg with the given codec.
  std::string makeFile(const std::string& name, const std::string& codecArguments) {
    std::string path = (folder_ / name).string();
    std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 " +
        codecArguments + " '" + path + "'";
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a string.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }

  fs::path folder_;
  Ref<COpenAL> openAL_;
};

TEST_F(COpenALTest, FilesLoadOnlyAsEightOrSixteenBitLinearPCM) {
  struct Case {
    const char* name;
    const char* arguments;
    int32_t status;
  };
  const Case cases[] = {
      {"mono16.wav", "-ac 1 -c:a pcm_s16le", 0},
      {"stereo8.wav", "-ac 2 -c:a pcm_u8", 0},
      {"mono16.flac", "-ac 1 -c:a flac -sample_fmt s16", -1},     // compressed, above 8 bits
      {"big16.aiff", "-ac 1 -c:a pcm_s16be", -1},                 // big-endian
      {"mono24.wav", "-ac 1 -c:a pcm_s24le", AL_INVALID_ENUM},    // passes the check, OpenAL refuses it
  };
  // One source serves all the cases, which also shows that a refused file does not stop the next
  // load.
  Ref<COpenALSource> source = COpenALSource::createWithFile(makeFile("first.wav", "-ac 1 -c:a pcm_s16le"));
  ASSERT_TRUE(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = makeFile(c.name, c.arguments);
    // The status tells where a file was refused: -1 comes from the format check before OpenAL is
    // asked, AL_INVALID_ENUM from OpenAL after it was handed the format -1.
    EXPECT_EQ(source->loadFileData(path), c.status);
    // Goes through a new source for each file, and the exact status is reduced to 0 or -1.
    EXPECT_EQ(openAL_->loadAudioFile(path), c.status == 0 ? 0 : -1);
  }
  // An empty path is refused before anything is opened, while a missing file gives the status of
  // the open.
  EXPECT_EQ(source->loadFileData(""), -1);
  EXPECT_EQ(source->loadFileData((folder_ / "missing.wav").string()), kAudioStatusFileNotFound);
}

TEST_F(COpenALTest, ASixteenBitMonoWaveLoadsAtItsSampleRate) {
  Ref<COpenALSource> source = COpenALSource::createWithFile(makeFile("tone.wav", "-ac 1 -c:a pcm_s16le"));
  ASSERT_TRUE(source);
  ALint buffer = 0;
  al().alGetSourcei(source->sourceID(), AL_BUFFER, &buffer);
  ASSERT_NE(buffer, 0);
  EXPECT_EQ(ALuint(buffer), source->bufferID());
  ALint frequency = 0, bits = 0, channels = 0, size = 0;
  al().alGetBufferi(ALuint(buffer), AL_FREQUENCY, &frequency);
  al().alGetBufferi(ALuint(buffer), AL_BITS, &bits);
  al().alGetBufferi(ALuint(buffer), AL_CHANNELS, &channels);
  al().alGetBufferi(ALuint(buffer), AL_SIZE, &size);
  EXPECT_EQ(frequency, 22050);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(channels, 1);
  // One second of mono is 22050 frames of 2 bytes each, 44100 bytes.
  EXPECT_EQ(size, 22050 * 2);
  EXPECT_EQ(source->setPositionWithXYZ(1, 2, 3), AL_NO_ERROR);
  ALfloat x = 0, y = 0, z = 0;
  al().alGetSource3f(source->sourceID(), AL_POSITION, &x, &y, &z);
  // Small whole numbers are exact in a float, so plain equality holds.
  EXPECT_EQ(x, 1);
  EXPECT_EQ(z, 3);
}

TEST_F(COpenALTest, WithoutTheStaticExtensionTheDataIsCopied) {
  // OpenAL Soft offers no "alBufferDataStatic": the buffer holds its own copy.
  EXPECT_FALSE(alBufferDataStaticProc(0, AL_FORMAT_MONO16, nullptr, 0, 22050));
  Ref<COpenALSource> source = COpenALSource::createWithFile(makeFile("copy.wav", "-ac 1 -c:a pcm_s16le"));
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->usesStaticBuffer());
  // Loading again replaces the buffer.
  ALuint first = source->bufferID();
  EXPECT_EQ(source->loadFileData(makeFile("again.wav", "-ac 2 -c:a pcm_s16le")), 0);
  EXPECT_NE(source->bufferID(), 0u);
  // OpenAL may give the new buffer the name just freed. The old name must therefore be dead only
  // when the two differ.
  EXPECT_FALSE(al().alIsBuffer(first) && first != source->bufferID());
}

TEST_F(COpenALTest, ACompressedSongIsNoSource) {
  // Whatever step refuses the AAC data, createWithFile turns the nonzero status into nil.
  EXPECT_FALSE(COpenALSource::createWithFile(makeFile("song.m4a", "-ac 2 -c:a aac")));
}

TEST_F(COpenALTest, ClosingLeavesAnotherCurrentContextCurrent) {
  // Creating the second context takes over from the one made in SetUp. Releasing the first must
  // then leave the current context alone, and releasing the second must clear it.
  Ref<COpenAL> second = COpenAL::create();
  ASSERT_TRUE(second);
  EXPECT_EQ(al().alcGetCurrentContext(), second->context());
  openAL_ = nullptr;
  EXPECT_EQ(al().alcGetCurrentContext(), second->context());
  second = nullptr;
  EXPECT_EQ(al().alcGetCurrentContext(), nullptr);
}

// OpenAL brings ALSA and sndio along; a program that never opens a device must not pay for them.
TEST(COpenALLoadingTest, OpenALIsLoadedWhenTheFirstDeviceOpensAndNotBefore) {
  // This style runs the test program anew for the child. A plain fork would inherit the library
  // that earlier tests had mapped.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, which has opened nothing yet
  // The child does not go through the fixture, so it picks the null output itself. It exits with 0
  // only if the library was absent before, the device opened, and the library is mapped after.
  EXPECT_EXIT(
      {
        useTheNullOutput();
        const bool before = isLibraryMapped("libopenal");
        const bool opened = COpenAL::create() != nullptr;
        std::_Exit(!before && opened && isLibraryMapped("libopenal") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
