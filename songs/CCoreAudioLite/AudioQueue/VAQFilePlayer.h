#pragma once
// The song player: streams one song file through an output queue of three buffers refilled on
// the reader thread, and is the game's clock (secondsSinceStart).
//
// Threads: start, stop, pause, resume, seekToTime and the clock run on the main thread; buffer
// callbacks and property listeners on the reader thread. The fields both touch are guarded by
// mutex_, which is never held while waiting on the queue.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/NSObject.h"
#include "songs/CCoreAudioLite/AudioQueue/CAudioQueue.h"
#include "songs/CCoreAudioLite/AudioQueue/VAQReaderThread.h"
#include "songs/CCoreAudioLite/Utilities/CAudioFile.h"

class VAQFilePlayer : public NSObject {
 public:
  // initWithFile: a player with its own reader thread and three buffers, or nil when the file
  // cannot be played.
  static Ref<VAQFilePlayer> createWithFile(const std::string& path);
  // initWithFile:runloop:mode: callbacks run where target puts them; nil when the queue cannot
  // be made. The caller then allocates the buffers.
  static Ref<VAQFilePlayer> createWithFileRunloopMode(const std::string& path, AudioCallbackTarget target);
  ~VAQFilePlayer() override;

  AudioStatus allocateBuffersSize(uint32_t count, uint32_t size);

  void start();
  void stop();
  void pause();
  void resume();
  void seekToTime(double seconds);

  double secondsSinceStart();
  double duration();
  double position();
  double getCurrentTime();
  bool isRunning();
  bool isFlushed();
  Ref<CAudioQueue> queue() const { return mQueue; }
  const Ref<CAudioFile>& audioFile() const { return mAudioFile; }
  const Ref<VAQReaderThread>& readThread() const { return mReadThread; }
  uint32_t bufferSizeBytes() const { return mBufferSizeBytes; }

  int64_t frameToPacket(int64_t frame) const;
  double frameToSeconds(int64_t frames) const;
  int64_t secondsToFrame(double seconds) const;

  void _bufferCallback(AudioOutputBuffer* buffer);
  void _propertyListener(uint32_t property);

 private:
  int createQueueRunloopMode(const std::string& path, AudioCallbackTarget target);
  // Called with mutex_ held.
  void refill(AudioOutputBuffer* buffer);
  void finishIfDrained(std::unique_lock<std::mutex>& lock);
  double clockOfQueue();

  Ref<VAQReaderThread> mReadThread;
  Ref<CAudioQueue> mQueue;
  Ref<CAudioFile> mAudioFile;
  AudioStreamDescription mFileFormat;
  AudioStreamDescription mQueueFormat;
  uint32_t mNumberBuffers = 0;
  uint32_t mBufferSizeBytes = 0;
  uint32_t mPacketSizeUpperBound = 0;
  int64_t mStartFrameOffset = 0;
  int64_t mStopFrameOffset = 0;
  double mCachedDuration = 0;

  std::mutex mutex_;  // guards the fields below
  int64_t mReadPacketIndex = 0;
  bool mStarted = false;
  bool mFlushed = false;
  std::vector<AudioOutputBuffer*> queuedBuffers_;  // enqueued and not yet handed back
  bool ended_ = false;                             // the song played out and the queue stopped
  double endSeconds_ = 0;                          // the clock when it did
};
