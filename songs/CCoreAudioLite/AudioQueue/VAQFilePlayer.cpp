/*
 * Plays a song by keeping a few buffers in rotation: start() fills them, the queue hands each one
 * back once it is done with it, and _bufferCallback() refills it from mReadPacketIndex until the
 * file gives no more packets. When the last buffer has come back, the queue is stopped and the
 * clock frozen. stop() winds the read position back from what was read ahead to what was heard, so
 * that a later start() goes on from there. The queue's clock begins at zero with each start, and
 * mStartFrameOffset ties it to the place in the song.
 */
#include "songs/CCoreAudioLite/AudioQueue/VAQFilePlayer.h"

// Sections: creation, transport, filling buffers, clock and times.

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kMaximumPacketsPerBuffer = 128;

void bufferCallback(void* player, AudioOutputQueue*, AudioOutputBuffer* buffer) {
  static_cast<VAQFilePlayer*>(player)->_bufferCallback(buffer);
}

void propertyListener(void* player, AudioOutputQueue*, uint32_t property) {
  static_cast<VAQFilePlayer*>(player)->_propertyListener(property);
}

}  // namespace

// ---- creation -----------------------------------------------------------------------------------

Ref<VAQFilePlayer> VAQFilePlayer::createWithFile(const std::string& path) {
  Ref<VAQReaderThread> reader = makeRef<VAQReaderThread>();
  Ref<NSRunLoop> loop = reader->runloop();
  if (!loop) return nullptr;
  // The lambda holds its own reference to the run loop, so the loop outlives this function for as
  // long as the queue keeps the target.
  Ref<VAQFilePlayer> player = createWithFileRunloopMode(path, [loop](std::function<void()> work) {
    loop->performInModesBlock({std::string(NSRunLoopCommonModes)}, std::move(work));
    return true;
  });
  if (!player) return nullptr;
  // The player takes over the thread, which then lives as long as the player does. If the
  // allocation below fails, the last reference to the player is dropped and its destructor
  // disposes the queue.
  player->mReadThread = std::move(reader);
  if (player->allocateBuffersSize(3, player->mAudioFile->bufferSize()) != kAudioStatusOK) return nullptr;
  return player;
}

Ref<VAQFilePlayer> VAQFilePlayer::createWithFileRunloopMode(const std::string& path, AudioCallbackTarget target) {
  Ref<VAQFilePlayer> player = makeRef<VAQFilePlayer>();
  int status = player->createQueueRunloopMode(path, std::move(target));
  if (status != 0) {
    std::fprintf(stderr, "VAQFilePlayer cannot play %s (%s)\n", path.c_str(), fourCharText(uint32_t(status)).c_str());
    return nullptr;
  }
  return player;
}

VAQFilePlayer::~VAQFilePlayer() {
  // No callback may reach this player once its members start to go.
  if (mQueue) mQueue->dispose(true);
}

// Returns 0 on success, -1 when the file cannot be opened, and otherwise the status of the step
// that failed. After a failure mQueue may already exist, so the caller must drop the player.
int VAQFilePlayer::createQueueRunloopMode(const std::string& path, AudioCallbackTarget target) {
  mReadPacketIndex = 0;
  mAudioFile = CAudioFile::createWithFile(path);
  if (!mAudioFile) return -1;
  mFileFormat = mAudioFile->format();
  mQueueFormat = mFileFormat;
  // A bytesPerPacket of 0 means that packet sizes vary, and refill() then divides by this upper
  // bound. With a constant size it divides by bytesPerPacket and does not use the bound.
  mPacketSizeUpperBound = mFileFormat.bytesPerPacket != 0 ? 0 : mAudioFile->maxPacketSize();
  mQueue = makeRef<CAudioQueue>();
  AudioStatus status =
      mQueue->createOutputWithFormatCallbackUserDataRunloopMode(mQueueFormat, &bufferCallback, this, std::move(target));
  if (status != kAudioStatusOK) return status;
  std::vector<uint8_t> cookie;
  uint32_t cookieSize = 0;
  status = mAudioFile->getCookieDataSize(&cookie, &cookieSize);
  if (status != kAudioStatusOK) return status;
  // The decoder cannot read the packets without the codec's configuration.
  if (!cookie.empty()) {
    status = mQueue->setPropertyDataSize(kAudioQueuePropertyMagicCookie, cookie.data(), uint32_t(cookie.size()));
    if (status != kAudioStatusOK) return status;
  }
  mQueue->addPropertyListenerCallbackUserData(kAudioQueuePropertyIsRunning, &propertyListener, this);
  mQueue->addPropertyListenerCallbackUserData(kAudioQueuePropertyDeviceSampleRate, &propertyListener, this);
  return 0;
}

AudioStatus VAQFilePlayer::allocateBuffersSize(uint32_t count, uint32_t size) {
  mNumberBuffers = count;
  mBufferSizeBytes = size;
  // The queue wrapper keeps the buffers, and start() finds them there by index. A failure leaves
  // the earlier ones allocated until the queue is disposed.
  for (uint32_t i = 0; i < count; ++i) {
    AudioOutputBuffer* buffer = nullptr;
    AudioStatus status = mQueue->allocateBufferWithSizeBuffer(size, &buffer);
    if (status != kAudioStatusOK) return status;
  }
  return kAudioStatusOK;
}

// ---- transport ----------------------------------------------------------------------------------

void VAQFilePlayer::start() {
  {
    // mStarted must be set before the buffers are filled, or _bufferCallback() would return
    // without refilling. The lock ends with this block because the callback takes the same mutex,
    // which a thread cannot lock twice.
    std::lock_guard<std::mutex> lock(mutex_);
    // The frame at which the queue's zero lies: starting from packet 10 with 1024 frames per
    // packet gives 10240.
    mStartFrameOffset = mAudioFile->packetToFrame(mReadPacketIndex);
    mStarted = true;
    ended_ = false;
  }
  for (size_t i = 0; i < mQueue->bufferCount(); ++i) _bufferCallback(mQueue->aqbufferAtIndex(i)->buffer());
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queuedBuffers_.empty()) {
      // Nothing left to play: the song has ended where it stands.
      mStarted = false;
      ended_ = true;
      endSeconds_ = 0;
      return;
    }
  }
  mQueue->start();
}

void VAQFilePlayer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second stop must not move the read position. Clearing mStarted keeps buffers that come
    // back while the queue stops from being refilled.
    if (!mStarted) return;
    mStarted = false;
  }
  // Read without the lock: reading the time may wait for the reader thread's callbacks.
  int64_t stopFrame = static_cast<int64_t>(getCurrentTime());
  mQueue->stop(true);
  std::lock_guard<std::mutex> lock(mutex_);
  mStopFrameOffset = stopFrame;
  // Reading runs ahead of the sound by the queued buffers, so the index goes back to the packet of
  // the frame last heard.
  mReadPacketIndex = frameToPacket(stopFrame);
  queuedBuffers_.clear();
}

void VAQFilePlayer::pause() { mQueue->pause(); }

void VAQFilePlayer::resume() { mQueue->start(); }

void VAQFilePlayer::seekToTime(double seconds) {
  mQueue->flush();
  bool wasStarted = isRunning();
  if (wasStarted) stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set only after stop(), which writes the heard position into the same index. mFlushed is
    // cleared with it; left true, refill() would not flush the queue at the next end of the file.
    mReadPacketIndex = frameToPacket(secondsToFrame(seconds));
    mFlushed = false;
    queuedBuffers_.clear();
  }
  mQueue->reset();
  if (wasStarted) start();
}

bool VAQFilePlayer::isRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Tells whether the player was started, not whether sound is moving: pause() leaves mStarted
  // alone, so a paused player still answers true.
  return mStarted;
}

bool VAQFilePlayer::isFlushed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mFlushed;
}

// ---- filling buffers ----------------------------------------------------------------------------

void VAQFilePlayer::_bufferCallback(AudioOutputBuffer* buffer) {
  std::unique_lock<std::mutex> lock(mutex_);
  // When start() calls this for the first fill, the buffer is not in the list and nothing is
  // erased.
  std::erase(queuedBuffers_, buffer);
  if (!mStarted) return;
  refill(buffer);
  finishIfDrained(lock);
}

void VAQFilePlayer::refill(AudioOutputBuffer* buffer) {
  const bool constantBitRate = mQueueFormat.bytesPerPacket != 0;
  for (;;) {
    // With 65536 bytes and packets of up to 1000 bytes, 65 are asked for; with up to 400 bytes 163
    // would fit, and the maximum of 128 applies.
    uint32_t packets = constantBitRate ? mBufferSizeBytes / mQueueFormat.bytesPerPacket
                                       : std::min(mBufferSizeBytes / mPacketSizeUpperBound, kMaximumPacketsPerBuffer);
    // The read stops at the buffer's capacity, so it never runs past the end of the buffer.
    uint32_t bytes = buffer->audioDataBytesCapacity;
    AudioStatus status =
        mAudioFile->readWithBufferFromIndexPacketsBytesIndex(buffer->audioData, &packets, &bytes, mReadPacketIndex);
    // A failed read is treated like the end of the file. Only the first buffer to find nothing
    // flushes and logs; the others return quietly and leave the rotation.
    if (status != kAudioStatusOK || packets == 0) {
      if (mFlushed) return;
      std::fputs("VAQFilePlayer reached EOF, flushing\n", stderr);
      mQueue->flush();
      mFlushed = true;
      return;
    }
    // Moved on before the enqueue, so that a retry after a decode failure reads the following
    // packets and not the same ones again.
    mReadPacketIndex += packets;
    buffer->audioDataByteSize = bytes;
    status = mQueue->enqueueBufferWithParametersNumPacketDescsPacketDescsStartTrimEndTrim(
        buffer, constantBitRate ? 0 : packets, constantBitRate ? nullptr : mAudioFile->packetDescriptions(), 0, 0);
    if (status == kAudioStatusOK) {
      queuedBuffers_.push_back(buffer);
      return;
    }
    std::fprintf(stderr, "enqueue failed %d\n", int(status));
    // Packets the queue cannot play are skipped; the buffer stays in the rotation with the next.
    if (status != kAudioStatusDecodeFailed) return;
  }
}

// At the end of the song, once everything enqueued has played, the queue stops and the clock
// keeps the time it had reached.
void VAQFilePlayer::finishIfDrained(std::unique_lock<std::mutex>& lock) {
  // With three buffers, the first to find no packets sets mFlushed while two are still queued; the
  // second of those to come back empties the list and gets past this line. ended_ keeps the finish
  // from running twice.
  if (!mFlushed || !queuedBuffers_.empty() || ended_) return;
  // The lock is released around both queue calls, since callbacks they wait for need it, and is
  // held again on return as the caller expects.
  lock.unlock();
  double seconds = clockOfQueue();
  lock.lock();
  // Recorded before the queue stops, so that whoever sees it stopped finds the last time.
  ended_ = true;
  endSeconds_ = seconds;
  mStarted = false;
  lock.unlock();
  mQueue->stop(true);
  lock.lock();
}

void VAQFilePlayer::_propertyListener(uint32_t property) {
  if (property == kAudioQueuePropertyIsRunning) {
    uint32_t running = 0;
    uint32_t size = sizeof running;
    mQueue->getPropertyDataSize(property, &running, &size);
  } else if (property == kAudioQueuePropertyDeviceSampleRate) {
    double rate = 0;
    uint32_t size = sizeof rate;
    mQueue->getPropertyDataSize(property, &rate, &size);
  }
}

// ---- clock and times ----------------------------------------------------------------------------

double VAQFilePlayer::clockOfQueue() {
  AudioTimeStamp stamp;
  if (mQueue->getCurrentTimeTimelineDiscontinuity(&stamp, nullptr) != kAudioStatusOK) return 0;
  // Rounded through float: 26460 frames at 44100 Hz read as float(0.6), slightly more than the
  // double 0.6. Comparisons with this clock need the same rounding.
  return double(float(stamp.sampleTime / mQueueFormat.sampleRate));
}

// Reading the queue's time may let the song end (the virtual device plays what is due first),
// so the end is looked at afterwards.
double VAQFilePlayer::secondsSinceStart() {
  double seconds = clockOfQueue();
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_ ? endSeconds_ : seconds;
}

double VAQFilePlayer::getCurrentTime() {
  AudioTimeStamp stamp;
  double sampleTime = mQueue->getCurrentTimeTimelineDiscontinuity(&stamp, nullptr) == kAudioStatusOK ? stamp.sampleTime : 0;
  // Counted in frames from the start of the song, not in seconds.
  return double(mStartFrameOffset) + sampleTime;
}

double VAQFilePlayer::position() {
  int64_t packet = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // This is how far the file has been read, so during playback it lies ahead of what is heard.
    packet = mReadPacketIndex;
  }
  return frameToSeconds(mAudioFile->packetToFrame(packet));
}

double VAQFilePlayer::duration() {
  // A failed or zero result is not cached, so the next call asks the file again.
  if (mCachedDuration > 0) return mCachedDuration;
  double seconds = 0;
  AudioStatus status = mAudioFile->duration(&seconds);
  if (status != kAudioStatusOK) {
    std::fprintf(stderr, "failed to get duration (%s)\n", fourCharText(uint32_t(status)).c_str());
    return 0;
  }
  mCachedDuration = seconds;
  return seconds;
}

int64_t VAQFilePlayer::frameToPacket(int64_t frame) const {
  AudioFramePacketTranslation translation;
  translation.frame = frame;
  uint32_t size = sizeof translation;
  AudioStatus status = mAudioFile->getPropertyDataSize(kAudioFilePropertyFrameToPacket, &translation, &size);
  // A frame past the end gives the last packet: index 108 in a file of 109 packets.
  if (status == kAudioStatusEndOfFile) return mAudioFile->packetCount() - 1;
  return status == kAudioStatusOK ? translation.packet : -1;
}

double VAQFilePlayer::frameToSeconds(int64_t frames) const { return double(frames) / mFileFormat.sampleRate; }

int64_t VAQFilePlayer::secondsToFrame(double seconds) const {
  return static_cast<int64_t>(seconds * mFileFormat.sampleRate);
}
