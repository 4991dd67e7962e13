/*
 * Checks the song player under virtual time, so that the tests move the clock by hand and can
 * compare readings exactly. Players from makePlayer() get their callbacks on the fixture's
 * callback thread; the later cases use the player's own reader thread, the last of them without
 * the fixture. The expected figures rest on 44100 frames per second and 1024 frames per packet.
 */
#include "songs/CCoreAudioLite/AudioQueue/VAQFilePlayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioTestSongs.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/VirtualTimeScope.h"

namespace {

class VAQFilePlayerTest : public audio_test::VirtualDeviceTest {
 protected:
  void TearDown() override {
    // Released first, so that the player's queue is disposed while the base fixture is still set
    // up.
    player_ = nullptr;
    VirtualDeviceTest::TearDown();
  }

  Ref<VAQFilePlayer> makePlayer(const std::filesystem::path& path) {
    Ref<VAQFilePlayer> player = VAQFilePlayer::createWithFileRunloopMode(path.string(), callbacks_.target());
    if (player) {
      EXPECT_EQ(player->allocateBuffersSize(3, player->audioFile()->bufferSize()), kAudioStatusOK);
    }
    return player;
  }
  double clockAfter(double seconds) {
    time_->advance(seconds);
    return player_->secondsSinceStart();
  }

  // Declared before player_ and therefore destroyed after it, so the callback thread outlasts the
  // player that uses it.
  audio_test::CallbackThread callbacks_;
  Ref<VAQFilePlayer> player_;
};

TEST_F(VAQFilePlayerTest, TheClockRunsHoldsWhilePausedAndGoesWithStop) {
  player_ = makePlayer(song_);
  ASSERT_TRUE(player_);
  EXPECT_EQ(player_->bufferSizeBytes(), 65536u);
  EXPECT_EQ(clockAfter(1.0), 0.0) << "before the start";
  player_->start();
  EXPECT_TRUE(player_->isRunning());
  EXPECT_EQ(clockAfter(0.0), 0.0);
  EXPECT_EQ(clockAfter(0.5), double(float(22050.0 / 44100)));
  player_->pause();
  // The 10.3 seconds spent paused do not count: 0.5 before the pause and 0.1 after the resume make
  // 0.6 seconds, which is 26460 frames.
  EXPECT_EQ(clockAfter(0.3), 0.5);
  EXPECT_EQ(clockAfter(10.0), 0.5);
  player_->resume();
  EXPECT_EQ(clockAfter(0.1), double(float(26460.0 / 44100)));
  player_->stop();
  EXPECT_FALSE(player_->isRunning());
  EXPECT_EQ(clockAfter(0.1), 0.0) << "after stop";
  double position = player_->position();
  player_->stop();
  EXPECT_EQ(player_->position(), position) << "a second stop does nothing";
  // The stopped frame's packet is where a later start goes on from.
  const int64_t stopPacket = player_->frameToPacket(26460);
  // stop() moved the read index back to the packet being heard, so position() gives the start of
  // that packet and not the exact frame.
  EXPECT_EQ(position, player_->frameToSeconds(stopPacket * 1024));
  player_->start();
  EXPECT_EQ(clockAfter(0.25), double(float(11025.0 / 44100)));
  // The clock began again at zero, while getCurrentTime() adds the frame the restart began from.
  EXPECT_EQ(player_->getCurrentTime(), double(stopPacket * 1024 + 11025));
}

TEST_F(VAQFilePlayerTest, PlaysTheSongToTheEndAndKeepsTheLastTime) {
  player_ = makePlayer(song_);
  ASSERT_TRUE(player_);
  EXPECT_DOUBLE_EQ(player_->duration(), 2.5);
  testing::internal::CaptureStderr();
  player_->start();
  double last = 0;
  // 120 beats of a thirtieth make 4 seconds, well past the end of the song.
  for (int beat = 0; beat < 120; ++beat) {
    double now = clockAfter(1.0 / 30);
    EXPECT_GE(now, last);
    last = now;
  }
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(player_->isFlushed());
  EXPECT_FALSE(player_->isRunning()) << "the queue stopped at the end";
  // The clock counts whole packets: 109 of 1024 frames last about 2.53 seconds, a little over the
  // 2.5 of duration().
  const double end = double(float(109.0 * 1024 / 44100));
  EXPECT_EQ(last, end);
  EXPECT_EQ(clockAfter(5.0), end);
  // The exact match also proves that only one of the three buffers reported the end.
  EXPECT_EQ(log, "VAQFilePlayer reached EOF, flushing\n");
  std::vector<float> expected = audio_test::ffmpegDecode(song_);
  // The device's output carries 2048 samples ahead of the decoded song, so the comparison is
  // shifted by that many.
  ASSERT_GE(played_.size(), expected.size() + 2048);
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_FLOAT_EQ(played_[i + 2048], expected[i]) << i;
}

TEST_F(VAQFilePlayerTest, HandsTheCodecConfigurationToTheQueue) {
  player_ = makePlayer(song_);
  ASSERT_TRUE(player_);
  std::vector<uint8_t> fileCookie;
  uint32_t size = 0;
  ASSERT_EQ(player_->audioFile()->getCookieDataSize(&fileCookie, &size), kAudioStatusOK);
  uint8_t queueCookie[64];
  // Goes in as the room available and comes back as the number of bytes written, which bounds the
  // comparison below.
  size = sizeof queueCookie;
  ASSERT_EQ(player_->queue()->getPropertyDataSize(kAudioQueuePropertyMagicCookie, queueCookie, &size), kAudioStatusOK);
  EXPECT_EQ(std::vector<uint8_t>(queueCookie, queueCookie + size), fileCookie);
}

TEST_F(VAQFilePlayerTest, SongsThatCannotBeReadGiveNoPlayer) {
  // One file exists but holds no audio, the other does not exist; both must end in the same log
  // line with the file's name.
  std::ofstream(folder_ / "noise.m4a", std::ios::binary) << std::string(4000, '\x33');
  for (const char* name : {"missing.m4a", "noise.m4a"}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(makePlayer(folder_ / name)) << name;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("VAQFilePlayer cannot play"), std::string::npos) << log;
    EXPECT_NE(log.find(name), std::string::npos) << log;
  }
}

TEST_F(VAQFilePlayerTest, SeekingMovesTheReadPosition) {
  player_ = makePlayer(song_);
  ASSERT_TRUE(player_);
  player_->start();
  clockAfter(0.2);
  player_->seekToTime(1.0);
  EXPECT_TRUE(player_->isRunning());
  // 44100 is no multiple of 1024, so the seek lands on a packet's first frame. No time has passed
  // since the restart, so nothing is added to it.
  EXPECT_EQ(player_->getCurrentTime(), double(player_->frameToPacket(44100) * 1024));
}

}  // namespace

namespace {

TEST_F(VAQFilePlayerTest, PlaysOnItsReaderThreadWhichEndsWithThePlayer) {
  player_ = VAQFilePlayer::createWithFile(song_.string());
  ASSERT_TRUE(player_);
  // Held weakly, so the test can watch the loop go without keeping it alive.
  Weak<NSRunLoop> loop = player_->readThread()->runloop();
  ASSERT_FALSE(loop.expired());
  player_->start();
  double last = 0;
  for (int beat = 0; beat < 90; ++beat) last = clockAfter(1.0 / 30);
  EXPECT_EQ(last, double(float(109.0 * 1024 / 44100)));
  EXPECT_FALSE(player_->isRunning());
  player_ = nullptr;
  // The thread lets go of its run loop as it ends.
  while (!loop.expired()) std::this_thread::yield();
}

}  // namespace

namespace {

// Without a chosen time source, a virtual shared clock drives playback: the headless game's case.
TEST(VAQFilePlayerVirtualClockTest, TheClockFollowsVirtualTime) {
  std::filesystem::path folder = audio_test::freshFolder();
  std::filesystem::path song = audio_test::makeSong(folder, 2.5);
  {
    // Declared first in its own block, so that the player goes before the virtual time does, and
    // both before the folder is removed.
    VirtualTimeScope time;
    Ref<VAQFilePlayer> player = VAQFilePlayer::createWithFile(song.string());
    ASSERT_TRUE(player);
    player->start();
    double heard = 0;
    Ref<NSTimer> heartbeat = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(
        double(1.0f / 30.0f), true, [&](NSTimer*) { heard = player->secondsSinceStart(); });
    time.runFor(1.0);
    // The float interval is slightly longer than a thirtieth, so the 30th beat falls just after
    // one second and the last one heard is near 0.967.
    EXPECT_NEAR(heard, 1.0, 2.0 / 30) << "the last heartbeat before one second";
    EXPECT_EQ(player->secondsSinceStart(), 1.0);
    time.runFor(5.0);
    // The block refers to heard and player by reference, so the timer must not fire once they are
    // gone.
    heartbeat->invalidate();
    EXPECT_FALSE(player->isRunning()) << "stopped at the end of the song";
    EXPECT_EQ(player->secondsSinceStart(), double(float(109.0 * 1024 / 44100)));
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
