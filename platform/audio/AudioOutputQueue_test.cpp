/*
 * Plays a test song through a queue on a virtual device and checks the captured samples, the
 * sample time, the hand-backs and the refusals. Tests move time_ by hand; asking the queue for its
 * time makes the device catch up, and posted callbacks must then run before their counters are
 * read. The last two tests go through SDL with its dummy driver instead.
 */
#include "platform/audio/AudioOutputQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioTestSongs.h"
#include "testing/MappedLibrary.h"

namespace {

// Feeds a song through a queue the simple way: each buffer that comes back gets the next packets.
struct Feeder {
  const AudioFile* file = nullptr;
  int64_t next = 0;
  // Atomic, as played and listen run on the callback thread while the test reads the counts.
  std::atomic<int> returned{0};
  std::atomic<int> isRunningChanges{0};
  std::vector<AudioPacketDescription> descriptions = std::vector<AudioPacketDescription>(64);

  AudioStatus fill(AudioOutputQueue* queue, AudioOutputBuffer* buffer) {
    // 64 is also the length of descriptions, so the read is never offered more entries than there
    // are.
    uint32_t bytes = buffer->audioDataBytesCapacity, packets = 64;
    file->readPacketData(next, &bytes, descriptions.data(), &packets, buffer->audioData);
    // At the end of the song the buffer is not enqueued again, so the queue runs dry and plays
    // silence.
    if (packets == 0) return kAudioStatusEndOfFile;
    next += packets;
    buffer->audioDataByteSize = bytes;
    return queue->enqueueBuffer(buffer, packets, descriptions.data());
  }
  static void played(void* self, AudioOutputQueue* queue, AudioOutputBuffer* buffer) {
    auto* feeder = static_cast<Feeder*>(self);
    ++feeder->returned;
    feeder->fill(queue, buffer);
  }
  static void listen(void* self, AudioOutputQueue*, uint32_t) { ++static_cast<Feeder*>(self)->isRunningChanges; }
};

class AudioOutputQueueTest : public audio_test::VirtualDeviceTest {
 protected:
  void SetUp() override {
    VirtualDeviceTest::SetUp();
    ASSERT_EQ(AudioFile::open(song_.string(), file_), kAudioStatusOK);
    feeder_.file = file_.get();
  }
  void TearDown() override {
    // The queue goes first: its destructor waits for a running callback, which uses feeder_ and
    // the file.
    queue_.reset();
    VirtualDeviceTest::TearDown();
  }

  void makeQueue(bool withCookie) {
    ASSERT_EQ(AudioOutputQueue::createOutput(file_->format(), &Feeder::played, &feeder_, callbacks_.target(), queue_),
              kAudioStatusOK);
    if (withCookie) {
      uint8_t cookie[64];
      // Goes in as the room in cookie and comes back as the cookie's length, which setProperty
      // then takes.
      uint32_t size = sizeof cookie;
      ASSERT_EQ(file_->getProperty(kAudioFilePropertyMagicCookieData, &size, cookie), kAudioStatusOK);
      ASSERT_EQ(queue_->setProperty(kAudioQueuePropertyMagicCookie, cookie, size), kAudioStatusOK);
    }
    for (int i = 0; i < 3; ++i) {
      AudioOutputBuffer* buffer = nullptr;
      ASSERT_EQ(queue_->allocateBuffer(16384, &buffer), kAudioStatusOK);
      buffers_.push_back(buffer);
    }
  }
  void prime() {
    for (AudioOutputBuffer* buffer : buffers_) ASSERT_EQ(feeder_.fill(queue_.get(), buffer), kAudioStatusOK);
  }
  // Gives -1 when the queue has no time. Tests also call it for its side effect, as getCurrentTime
  // first makes the device catch up with time_.
  double sampleTime() {
    AudioTimeStamp stamp;
    AudioStatus status = queue_->getCurrentTime(&stamp, nullptr);
    return status == kAudioStatusOK ? stamp.sampleTime : -1;
  }

  std::unique_ptr<AudioFile> file_;
  Feeder feeder_;
  audio_test::CallbackThread callbacks_;
  std::unique_ptr<AudioOutputQueue> queue_;
  std::vector<AudioOutputBuffer*> buffers_;
};

TEST_F(AudioOutputQueueTest, PlaysTheWholeSongAsFFmpegDecodesIt) {
  makeQueue(true);
  prime();
  ASSERT_EQ(queue_->start(), kAudioStatusOK);
  time_->advance(3.0);
  // 132300 frames, more than the song has, because sample time also runs through the silence after
  // it.
  EXPECT_EQ(sampleTime(), 3.0 * 44100);
  std::vector<float> expected = audio_test::ffmpegDecode(song_);
  ASSERT_GE(played_.size(), expected.size() + 2048);
  // fill asks for no trimming, so the queue first plays 1024 stereo frames, or 2048 floats, that
  // the expected samples do not have.
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_FLOAT_EQ(played_[i + 2048], expected[i]) << i;
  // 109 packets of 1024 stereo frames end at float 223232, about 2.53 s into the 3 s played.
  for (size_t i = 109 * 1024 * 2; i < played_.size(); ++i) ASSERT_EQ(played_[i], 0.0f) << "silence after the song";
}

TEST_F(AudioOutputQueueTest, SampleTimeHoldsWhilePausedAndGoesWithStop) {
  makeQueue(true);
  EXPECT_EQ(sampleTime(), -1) << "no time before the start";
  prime();
  queue_->start();
  time_->advance(0.5);
  EXPECT_EQ(sampleTime(), 22050);
  queue_->pause();
  // The 0.7 s spent paused adds nothing, so 0.25 s after resuming the time is 22050 + 11025 =
  // 33075.
  time_->advance(0.7);
  EXPECT_EQ(sampleTime(), 22050);
  queue_->start();
  time_->advance(0.25);
  EXPECT_EQ(sampleTime(), 22050 + 11025);
  queue_->stop(true);
  EXPECT_EQ(sampleTime(), -1);
  uint32_t running = 1, size = sizeof running;
  ASSERT_EQ(queue_->getProperty(kAudioQueuePropertyIsRunning, &running, &size), kAudioStatusOK);
  EXPECT_EQ(running, 0u);
}

TEST_F(AudioOutputQueueTest, PlayedBuffersComeBackOnTheCallbackThread) {
  makeQueue(true);
  ASSERT_EQ(queue_->addPropertyListener(kAudioQueuePropertyIsRunning, &Feeder::listen, &feeder_), kAudioStatusOK);
  prime();
  int64_t primed = feeder_.next;
  queue_->start();
  // Stops 10 ms, or 441 frames, before the primed audio ends, so the third buffer is unfinished;
  // the 20 ms step below goes 10 ms past its end.
  time_->advance(double(primed * 1024) / 44100 - 0.01);
  sampleTime();
  callbacks_.sync();
  EXPECT_EQ(feeder_.returned, 2) << "the third buffer is still playing";
  time_->advance(0.02);
  sampleTime();
  callbacks_.sync();
  EXPECT_EQ(feeder_.returned, 3);
  queue_->stop(true);
  callbacks_.sync();
  // One change for the start and one for the stop.
  EXPECT_EQ(feeder_.isRunningChanges, 2);
}

TEST_F(AudioOutputQueueTest, TheCookieConfiguresTheDecoder) {
  makeQueue(true);
  ASSERT_EQ(feeder_.fill(queue_.get(), buffers_[0]), kAudioStatusOK);
  int64_t packets = feeder_.next;
  uint32_t frames = 0;
  // The frames waiting come to 1024 for each packet fed, which shows that the buffer was decoded
  // whole when it was enqueued.
  queue_->prime(0, &frames);
  EXPECT_EQ(frames, packets * 1024);
  // A configuration of 22.05 kHz does not describe these packets: the decoder, given it, fails.
  const uint8_t halfRate[] = {0x13, 0x90};
  // Discards the open decoder, so the next fill creates one from these bytes. PCM already queued
  // is untouched, which the last check relies on.
  ASSERT_EQ(queue_->setProperty(kAudioQueuePropertyMagicCookie, halfRate, sizeof halfRate), kAudioStatusOK);
  EXPECT_EQ(feeder_.fill(queue_.get(), buffers_[1]), kAudioStatusDecodeFailed);
  queue_->prime(0, &frames);
  EXPECT_EQ(frames, packets * 1024) << "the failed buffer is not queued";
}

TEST_F(AudioOutputQueueTest, RefusesBuffersItCannotPlay) {
  makeQueue(true);
  AudioOutputBuffer stranger;
  AudioPacketDescription description{0, 0, 10};
  EXPECT_EQ(queue_->enqueueBuffer(&stranger, 1, &description), kAudioStatusInvalidBuffer);
  EXPECT_EQ(queue_->enqueueBuffer(buffers_[0], 1, &description), kAudioStatusBufferEmpty);
  // Gets the buffer past the empty check. Each refusal below gives up the claim, so the same
  // buffer reaches the next check instead of being reported as enqueued.
  buffers_[0]->audioDataByteSize = 10;
  EXPECT_EQ(queue_->enqueueBuffer(buffers_[0], 0, nullptr), kAudioStatusPacketDescriptionsMissing);
  // Spans bytes 5 to 15 of a buffer that holds 10.
  AudioPacketDescription outside{5, 0, 10};
  EXPECT_EQ(queue_->enqueueBuffer(buffers_[0], 1, &outside), kAudioStatusParameter);
  ASSERT_EQ(feeder_.fill(queue_.get(), buffers_[1]), kAudioStatusOK);
  // The queue was never started, so this buffer is still waiting to play and can be neither
  // enqueued again nor freed.
  EXPECT_EQ(queue_->enqueueBuffer(buffers_[1], 1, feeder_.descriptions.data()), kAudioStatusBufferEnqueued);
  EXPECT_EQ(queue_->freeBuffer(buffers_[1]), kAudioStatusBufferEnqueued);
  EXPECT_EQ(queue_->freeBuffer(buffers_[2]), kAudioStatusOK);
}

}  // namespace

namespace {

// Clears the virtual time source, which makeDevice would otherwise prefer to SDL, and picks the
// dummy driver before the device is opened. userData is null and played would dereference it, so
// tests using this queue must not enqueue buffers.
AudioStatus openSoundCardOutput(audio_test::CallbackThread& callbacks, std::unique_ptr<AudioOutputQueue>& queue) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioOutput::shared().useVirtualDevice(nullptr);
  AudioStreamDescription format;
  format.sampleRate = 44100;
  format.formatID = kAudioFormatAAC;
  format.framesPerPacket = 1024;
  format.channelsPerFrame = 2;
  return AudioOutputQueue::createOutput(format, &Feeder::played, nullptr, callbacks.target(), queue);
}

TEST(AudioOutputQueueSdlTest, PlaysThroughSdlsDummyDriver) {
  audio_test::CallbackThread callbacks;
  std::unique_ptr<AudioOutputQueue> queue;
  ASSERT_EQ(openSoundCardOutput(callbacks, queue), kAudioStatusOK);
  AudioTimeStamp stamp;
  EXPECT_EQ(queue->getCurrentTime(&stamp, nullptr), kAudioStatusNotRunning);
  EXPECT_EQ(queue->start(), kAudioStatusOK);
  // Starting gives the queue a time even with no buffer queued.
  EXPECT_EQ(queue->getCurrentTime(&stamp, nullptr), kAudioStatusOK);
  EXPECT_EQ(queue->pause(), kAudioStatusOK);
  EXPECT_EQ(queue->stop(true), kAudioStatusOK);
  EXPECT_EQ(queue->getCurrentTime(&stamp, nullptr), kAudioStatusNotRunning);
}

// SDL brings some forty libraries; a program that never opens the sound card must not pay for them.
TEST(AudioOutputQueueSdlTest, SdlIsLoadedWhenTheFirstSoundCardOutputOpensAndNotBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, which has opened nothing yet
  // The child exits with 0 only if SDL was not mapped before, the queue opened, and SDL was mapped
  // afterwards. _Exit ends it at once, without running destructors or exit handlers.
  EXPECT_EXIT(
      {
        const bool before = isLibraryMapped("libSDL2");
        audio_test::CallbackThread callbacks;
        std::unique_ptr<AudioOutputQueue> queue;
        const AudioStatus status = openSoundCardOutput(callbacks, queue);
        std::_Exit(!before && status == kAudioStatusOK && isLibraryMapped("libSDL2") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
