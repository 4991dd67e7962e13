#pragma once
// A multichannel ring buffer addressed by absolute sample time, for one writer thread and one
// reader thread without locks. The writer stores frames at a sample time and publishes the range
// of times the buffer holds; the reader checks a range against it before and after copying, so a
// writer that overtook it is reported instead of read.
//
// The held range is published through 32 slots, each with a counter; a reader takes a slot whose
// counter matches the update count it read, and its times are atomics ordered by release and
// acquire, so a matching counter always comes with that update's times.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/audio/AudioTypes.h"

class CRingBuffer {
 public:
  // Return codes of store, fetch and the bounds checks.
  static constexpr int kOK = 0;
  static constexpr int kEndsAfterHeldEnd = 1;      // reading ahead not accepted
  static constexpr int kStartsAfterHeldEnd = 2;
  static constexpr int kTooMuch = 3;               // store: more frames than the capacity
  static constexpr int kSpansHeldRange = 3;        // check: starts before and ends after
  static constexpr int kCPUOverload = 4;           // no consistent bounds slot in 8 tries
  static constexpr int kStartsBeforeHeldStart = -1;
  static constexpr int kWhollyBeforeHeldStart = -2;

  // initWithChannels:bytesPerFrame:capacityFrames: (the capacity rounds up to a power of two).
  CRingBuffer(uint32_t numberChannels, uint32_t bytesPerFrame, uint32_t capacityFrames);

  // store:frames:startWrite:
  int storeFramesStartWrite(const AudioBufferList& list, uint32_t frames, int64_t startWrite);
  // fetch:frames:startTime:aheadOK: sets each buffer's byte size to the bytes copied.
  int fetchFramesStartTimeAheadOK(AudioBufferList& list, uint32_t frames, int64_t startRead, bool aheadOK);

  int getTimeBoundsEndTime(int64_t* startTime, int64_t* endTime) const;
  int checkTimeBoundsEndTimeAheadOK(int64_t startRead, int64_t endRead, bool aheadOK) const;

  // The current slot's times (the writer's view).
  int64_t startTime() const;
  int64_t endTime() const;
  uint32_t frameOffset(int64_t frameNumber) const {
    return uint32_t(uint64_t(frameNumber) & capacityFramesMask_) * bytesPerFrame_;
  }
  // Writer only.
  void setTimeBoundsWithStartTimeEndTime(int64_t startTime, int64_t endTime);

  uint32_t numberChannels() const { return numberChannels_; }
  uint32_t bytesPerFrame() const { return bytesPerFrame_; }
  uint32_t capacityFrames() const { return capacityFrames_; }
  uint32_t capacityBytes() const { return capacityBytes_; }

 private:
  static constexpr uint32_t kBoundsSlots = 32;
  static constexpr int kBoundsReadTries = 8;

  struct TimeBounds {
    std::atomic<int64_t> startTime{0};
    std::atomic<int64_t> endTime{0};
    std::atomic<uint32_t> updateCounter{0};
  };

  uint8_t* channel(uint32_t index) const { return buffers_.get() + size_t(index) * capacityBytes_; }
  // Copies (or zeroes, for a null source) `bytes` bytes into a channel at `offset`, wrapping at
  // the end of its block.
  void writeWrapped(uint32_t channelIndex, uint32_t offset, const uint8_t* source, uint32_t bytes);
  void readWrapped(uint32_t channelIndex, uint32_t offset, uint8_t* destination, uint32_t bytes) const;

  uint32_t numberChannels_;
  uint32_t bytesPerFrame_;
  uint32_t capacityFrames_;
  uint32_t capacityFramesMask_;
  uint32_t capacityBytes_;
  std::unique_ptr<uint8_t[]> buffers_;  // one block of capacityBytes_ per channel, zeroed
  std::array<TimeBounds, kBoundsSlots> timeBoundsQueue_;
  std::atomic<uint32_t> timeBoundsQueuePtr_{0};
};
