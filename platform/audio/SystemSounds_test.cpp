// System sounds on the virtual device: decoded once per file, mixed while several play, heard
// when they were played, and completed on the run loop in its common modes.

#include "platform/audio/SystemSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioTestSongs.h"
#include "platform/foundation/VirtualTimeScope.h"

namespace {

// A mono 22.05 kHz WAV file, so that the sound is converted to the mixer's format.
std::filesystem::path makeWave(const std::filesystem::path& folder, double seconds, int frequency, const char* name) {
  // ffmpeg runs through the shell, so the path stands in single quotes and a space in the folder's
  // name does not split it.
  const std::filesystem::path path = folder / name;
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=" +
                              std::to_string(frequency) + ":sample_rate=22050:duration=" + std::to_string(seconds) +
                              " -ac 1 -c:a pcm_s16le '" + path.string() + "'";
  // A non-zero exit, which the shell also gives when it cannot find ffmpeg, becomes an empty path.
  // SetUp asserts on that, so a test stops before it uses a sound that was not made.
  return std::system(command.c_str()) == 0 ? path : std::filesystem::path();
}

// The largest absolute sample from `from` up to but not including `to`. The range is cut at the
// end of the samples, and one that starts beyond it gives 0.
double peak(const std::vector<float>& samples, size_t from, size_t to) {
  double largest = 0;
  for (size_t i = from; i < std::min(to, samples.size()); ++i) largest = std::max(largest, double(std::fabs(samples[i])));
  return largest;
}

// Index of the first sample of the frame at that time. Cutting to whole frames before multiplying
// by the channels keeps the index on a frame's first channel: 0.1 s at 44.1 kHz stereo is frame
// 4410, sample 8820.
size_t sampleAt(double seconds) { return size_t(seconds * kSystemSoundSampleRate) * kSystemSoundChannels; }

// Makes one long and one short file for a whole suite, so that ffmpeg does not run for each test.
// Both fixtures below inherit the static set-up, which gtest runs once for each of their suites,
// filling the same paths anew after the other suite has removed its folder.
class SystemSoundFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = audio_test::freshFolder();
    long_ = makeWave(folder_, 0.5, 440, "long.wav");
    short_ = audio_test::makeSong(folder_, 0.25, 880, "short.m4a");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

  static inline std::filesystem::path folder_, long_, short_;
};

class SystemSoundsTest : public SystemSoundFiles {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test's body, but TearDown still runs.
    ASSERT_FALSE(long_.empty());
    ASSERT_FALSE(short_.empty());
    // The capture holds this fixture and appends to heard_, so it must not outlive the test;
    // TearDown puts a device without a capture in its place.
    AudioOutput::shared().useVirtualDevice(nullptr, [this](const float* samples, size_t count) {
      heard_.insert(heard_.end(), samples, samples + count);
    });
  }
  void TearDown() override {
    // A test may have disposed a sound itself. Disposing it again only returns a status, which is
    // ignored here.
    for (SystemSoundID sound : made_) AudioServicesDisposeSystemSoundID(sound);
    AudioOutput::shared().useVirtualDevice(nullptr);
  }

  // Each sound goes into made_ for TearDown to dispose. A failed creation is reported without
  // ending the test, and 0 is returned.
  SystemSoundID make(const std::filesystem::path& path) {
    SystemSoundID sound = 0;
    EXPECT_EQ(AudioServicesCreateSystemSoundID(path.string(), &sound), kAudioStatusOK);
    made_.push_back(sound);
    return sound;
  }
  // Notes the time of each completion.
  void listen(SystemSoundID sound) {
    AudioServicesAddSystemSoundCompletion(sound, NSRunLoop::mainRunLoop(), NSRunLoopCommonModes,
                                          [this](SystemSoundID done) { completed_.push_back({done, time_.elapsed()}); });
  }

  VirtualTimeScope time_;
  std::vector<float> heard_;
  std::vector<SystemSoundID> made_;
  std::vector<std::pair<SystemSoundID, double>> completed_;
};

TEST_F(SystemSoundsTest, SoundsOfOneFileShareOneDecodeConvertedToTheMixersFormat) {
  const SystemSoundID first = make(long_), second = make(long_), other = make(short_);
  // Two IDs for one file stay separate, so each can be played and disposed on its own, while the
  // decoded frames behind them are the same object.
  EXPECT_NE(first, second);
  const auto frames = systemSoundFrames(first);
  ASSERT_TRUE(frames);
  // Comparing the pointers rather than the samples is what proves that the file was not decoded
  // twice.
  EXPECT_EQ(frames.get(), systemSoundFrames(second).get());
  EXPECT_NE(frames.get(), systemSoundFrames(other).get());
  // Half a second of mono 22.05 kHz becomes about half a second of stereo 44.1 kHz.
  EXPECT_NEAR(double(frames->size()), double(sampleAt(0.5)), 200.0);
  // Samples are interleaved, so 1000 and 1001 are the left and right of frame 500.
  EXPECT_EQ((*frames)[1000], (*frames)[1001]) << "both channels carry the mono signal";
}

TEST_F(SystemSoundsTest, FilesThatAreNotSoundsMakeNone) {
  // The name ends in .wav but the bytes hold no WAV header, so the file must be refused for its
  // content.
  std::ofstream(folder_ / "noise.wav", std::ios::binary) << std::string(4000, '\x5a');
  for (const std::filesystem::path& path : {folder_ / "missing.wav", folder_ / "noise.wav"}) {
    SCOPED_TRACE(path.string());
    // A value no call would leave by accident: it must still be there after the failure, which
    // shows that the output is written only on success.
    SystemSoundID sound = 77;
    EXPECT_NE(AudioServicesCreateSystemSoundID(path.string(), &sound), kAudioStatusOK);
    EXPECT_EQ(sound, 77u);
  }
}

TEST_F(SystemSoundsTest, SeveralPlayAtOnceMixedAndHeardWhenPlayed) {
  const SystemSoundID first = make(long_), second = make(short_);
  listen(first);
  listen(second);
  // Time passes before anything is played, yet heard_ must start with the first sound's first
  // sample. An output already running would put 0.2 s of silence in front and shift every index
  // below.
  time_.runFor(0.2);
  AudioServicesPlaySystemSound(first);
  time_.runFor(0.1);
  AudioServicesPlaySystemSound(second);
  time_.runFor(1.0);

  // The output ran from the first play until the last sound ended.
  const auto long_frames = systemSoundFrames(first), short_frames = systemSoundFrames(second);
  ASSERT_GE(heard_.size(), long_frames->size());
  // The slack is 0.01 s, which is 441 frames or 882 samples, for the output to stop after the last
  // sound.
  EXPECT_LT(heard_.size(), long_frames->size() + sampleAt(0.01));
  const size_t secondStart = sampleAt(0.1);
  for (size_t i = 0; i < long_frames->size(); ++i) {
    // Before the second sound starts this subtraction wraps to a huge value; the test of i against
    // secondStart comes first, so the wrapped value is never used as an index.
    const size_t intoSecond = i - secondStart;
    const float expected = (*long_frames)[i] + (i >= secondStart && intoSecond < short_frames->size()
                                                    ? (*short_frames)[intoSecond]
                                                    : 0.0f);
    // The mix is the plain sum of both sounds, held within -1 and 1. The assertion is fatal so
    // that one shift does not report tens of thousands of samples.
    ASSERT_FLOAT_EQ(heard_[i], std::clamp(expected, -1.0f, 1.0f)) << i;
  }
  // The loop above would also pass if everything decoded to silence; this shows that a tone is
  // there, in the stretch where the first sound plays alone.
  EXPECT_GT(peak(heard_, 0, sampleAt(0.1)), 0.05) << "ffmpeg's sine peaks at 1/8";

  ASSERT_EQ(completed_.size(), 2u);
  // Completions follow the order in which sounds end, not the order in which they were played.
  EXPECT_EQ(completed_[0].first, second);
  // Started at 0.2 + 0.1 = 0.3 s. The decoded length is used instead of the nominal 0.25 s, as an
  // m4a file need not decode to exactly that.
  EXPECT_NEAR(completed_[0].second, 0.3 + double(short_frames->size()) / sampleAt(1.0), 0.01);
  EXPECT_EQ(completed_[1].first, first);
  // Started at 0.2 s and half a second long.
  EXPECT_NEAR(completed_[1].second, 0.7, 0.01);
}

TEST_F(SystemSoundsTest, CompletionComesOnTheLoopInAnyCommonModeNeverDuringPlay) {
  const SystemSoundID sound = make(short_);
  listen(sound);
  const char* tracking = "BopBopTrackingMode";
  // The mode becomes common only after listen() has registered for the common modes, so the
  // completion must also reach modes that join later.
  NSRunLoop::mainRunLoop()->addCommonMode(tracking);
  AudioServicesPlaySystemSound(sound);
  AudioServicesPlaySystemSound(sound);
  EXPECT_TRUE(completed_.empty());
  // At most 20 passes of up to 0.1 s, 2 s in all, so a missing completion fails the test instead
  // of hanging it.
  for (int pass = 0; pass < 20 && completed_.size() < 2; ++pass) {
    NSRunLoop::mainRunLoop()->runModeBeforeDate(tracking, Clock::shared()->now() + 0.1);
  }
  ASSERT_EQ(completed_.size(), 2u) << "one completion per playing";
  EXPECT_EQ(completed_[0].first, sound);
}

TEST_F(SystemSoundsTest, CompletionOfADisposedSoundReachesNobody) {
  const SystemSoundID gone = make(short_), kept = make(long_);
  listen(gone);
  listen(kept);
  AudioServicesPlaySystemSound(gone);
  // Playing the next sound first renders what is due: the first one ends and its completion is
  // on its way to the loop when the sound is disposed.
  time_.clock().advanceBy(0.4);
  AudioServicesPlaySystemSound(kept);
  AudioServicesDisposeSystemSoundID(gone);
  time_.runFor(1.0);
  ASSERT_EQ(completed_.size(), 1u);
  EXPECT_EQ(completed_[0].first, kept);
}

TEST_F(SystemSoundsTest, DisposingStopsThePlaying) {
  const SystemSoundID sound = make(long_);
  listen(sound);
  AudioServicesPlaySystemSound(sound);
  time_.runFor(0.1);
  EXPECT_EQ(AudioServicesDisposeSystemSoundID(sound), kAudioStatusOK);
  // The first call has retired the ID, so the second no longer knows it.
  EXPECT_EQ(AudioServicesDisposeSystemSoundID(sound), kAudioStatusParameter);
  time_.runFor(1.0);
  EXPECT_TRUE(completed_.empty());
  // 0.1 s is 8820 samples; the 2 more allow one stereo frame of rounding.
  EXPECT_LE(heard_.size(), sampleAt(0.1) + 2);
}

// On the real clock with no sound card to open.
class SystemSoundsWithoutOutputTest : public SystemSoundFiles {
 protected:
  // SDL takes its audio driver from this variable, so a name it does not know makes opening the
  // output fail.
  void SetUp() override { setenv("SDL_AUDIODRIVER", "no-such-driver", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(SystemSoundsWithoutOutputTest, CompletionComesAtOnceWhenNothingCanBeHeard) {
  SystemSoundID sound = 0;
  ASSERT_EQ(AudioServicesCreateSystemSoundID(short_.string(), &sound), kAudioStatusOK);
  int completions = 0;
  AudioServicesAddSystemSoundCompletion(sound, NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode,
                                        [&](SystemSoundID) { ++completions; });
  AudioServicesPlaySystemSound(sound);
  EXPECT_EQ(completions, 0) << "told on the loop, not inside the call";
  // With the present moment as its limit the loop makes one pass without waiting, so the
  // completion must already be queued when play returns.
  NSRunLoop::mainRunLoop()->runModeBeforeDate(NSDefaultRunLoopMode, Clock::shared()->now());
  EXPECT_EQ(completions, 1);
  AudioServicesDisposeSystemSoundID(sound);
}

}  // namespace
