/*
 * Stores and fetches audio frames by absolute sample time, mapping a time to a place in each
 * channel's block with a mask. A store first shrinks the published range so that it excludes the
 * frames about to be overwritten, then zeroes any gap, copies, and at last publishes the new end.
 * A fetch checks its range, copies, and checks again, so its data counts only if the second check
 * also passes. The bounds travel through a ring of counter-stamped slots that one writer fills and
 * a reader retries.
 */
#include "songs/CCoreAudioLite/Utilities/CRingBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// Rounds up, so 1000 gives 1024, while 0 and 1 give 1. It stops at 2^31, because a further shift
// would turn the value into 0 and the loop would not end.
uint32_t nextPowerOfTwo(uint32_t value) {
  uint32_t power = 1;
  while (power < value && power < (1u << 31)) power <<= 1;
  return power;
}

// A slot being rewritten carries a counter no reader can match.
constexpr uint32_t kSlotBeingWritten = 0xFFFFFFFFu;

}  // namespace

CRingBuffer::CRingBuffer(uint32_t numberChannels, uint32_t bytesPerFrame, uint32_t capacityFrames)
    : numberChannels_(numberChannels),
      bytesPerFrame_(bytesPerFrame),
      capacityFrames_(nextPowerOfTwo(capacityFrames)),
      capacityFramesMask_(capacityFrames_ - 1),
      capacityBytes_(bytesPerFrame * capacityFrames_),
      buffers_(new uint8_t[size_t(numberChannels) * capacityBytes_]()) {}

// ---- time bounds ------------------------------------------------------------------------------

void CRingBuffer::setTimeBoundsWithStartTimeEndTime(int64_t startTime, int64_t endTime) {
  uint32_t next = timeBoundsQueuePtr_.load(std::memory_order_relaxed) + 1;
  // Successive updates use successive slots, so update 33 goes to slot 1, and a reader is
  // disturbed only if the writer comes round to its slot again.
  TimeBounds& slot = timeBoundsQueue_[next % kBoundsSlots];
  // A reader that sees either new time has to see the slot marked as being written.
  slot.updateCounter.store(kSlotBeingWritten, std::memory_order_relaxed);
  slot.startTime.store(startTime, std::memory_order_release);
  slot.endTime.store(endTime, std::memory_order_release);
  // The counter follows both times and the queue pointer follows the counter, so a reader led here
  // by the new pointer finds a finished slot.
  slot.updateCounter.store(next, std::memory_order_release);
  timeBoundsQueuePtr_.store(next, std::memory_order_release);
}

int CRingBuffer::getTimeBoundsEndTime(int64_t* startTime, int64_t* endTime) const {
  for (int attempt = 0; attempt < kBoundsReadTries; ++attempt) {
    uint32_t current = timeBoundsQueuePtr_.load(std::memory_order_acquire);
    const TimeBounds& slot = timeBoundsQueue_[current % kBoundsSlots];
    if (slot.updateCounter.load(std::memory_order_acquire) != current) continue;
    int64_t start = slot.startTime.load(std::memory_order_acquire);
    int64_t end = slot.endTime.load(std::memory_order_acquire);
    // The counter read again after the times: unchanged means the writer did not reuse the slot
    // meanwhile.
    if (slot.updateCounter.load(std::memory_order_relaxed) != current) continue;
    *startTime = start;
    *endTime = end;
    return kOK;
  }
  // The outputs are left untouched in this case.
  return kCPUOverload;
}

// No counter check is made: on the writer's thread nothing else can change the slot between the
// two loads.
int64_t CRingBuffer::startTime() const {
  uint32_t current = timeBoundsQueuePtr_.load(std::memory_order_acquire);
  return timeBoundsQueue_[current % kBoundsSlots].startTime.load(std::memory_order_relaxed);
}

int64_t CRingBuffer::endTime() const {
  uint32_t current = timeBoundsQueuePtr_.load(std::memory_order_acquire);
  return timeBoundsQueue_[current % kBoundsSlots].endTime.load(std::memory_order_relaxed);
}

int CRingBuffer::checkTimeBoundsEndTimeAheadOK(int64_t startRead, int64_t endRead, bool aheadOK) const {
  int64_t start = 0;
  int64_t end = 0;
  if (int status = getTimeBoundsEndTime(&start, &end)) return status;
  if (startRead < start) {
    if (endRead > end) return kSpansHeldRange;
    if (endRead <= start) return kWhollyBeforeHeldStart;
    return kStartsBeforeHeldStart;
  }
  // A read starting exactly at the held end passes this test. With 0..512 held, 10 frames at 512
  // end at 522 and give kEndsAfterHeldEnd, or kOK when reading ahead is accepted.
  if (startRead > end) return kStartsAfterHeldEnd;
  if (endRead > end && !aheadOK) return kEndsAfterHeldEnd;
  return kOK;
}

// ---- copying ----------------------------------------------------------------------------------

void CRingBuffer::writeWrapped(uint32_t channelIndex, uint32_t offset, const uint8_t* source, uint32_t bytes) {
  uint8_t* block = channel(channelIndex);
  // The part that fits before the block's end. With 4096 bytes, offset 4000 and 200 bytes to
  // write, 96 go at the end and 104 at the start. The byte count must not exceed the block.
  uint32_t first = std::min(bytes, capacityBytes_ - offset);
  if (source) {
    std::memcpy(block + offset, source, first);
    std::memcpy(block, source + first, bytes - first);
  } else {
    std::memset(block + offset, 0, first);
    std::memset(block, 0, bytes - first);
  }
}

void CRingBuffer::readWrapped(uint32_t channelIndex, uint32_t offset, uint8_t* destination, uint32_t bytes) const {
  const uint8_t* block = channel(channelIndex);
  uint32_t first = std::min(bytes, capacityBytes_ - offset);
  std::memcpy(destination, block + offset, first);
  std::memcpy(destination + first, block, bytes - first);
}

int CRingBuffer::storeFramesStartWrite(const AudioBufferList& list, uint32_t frames, int64_t startWrite) {
  if (frames > capacityFrames_) return kTooMuch;
  int64_t endWrite = startWrite + frames;
  if (startWrite < endTime()) {
    // The writer went back: what is held starts again here.
    setTimeBoundsWithStartTimeEndTime(startWrite, startWrite);
  } else if (endWrite - startTime() > int64_t(capacityFrames_)) {
    // Keeps the last capacityFrames_ frames up to the new end: with 1024 held from 0, storing 100
    // at 1024 moves the start to 100. This is published before the copy, so a reader still on the
    // old frames fails its second check.
    int64_t newStart = endWrite - capacityFrames_;
    // After a long jump the old end lies before the new start. Raising it keeps the range from
    // inverting and limits the gap below to what the ring can hold.
    setTimeBoundsWithStartTimeEndTime(newStart, std::max(newStart, endTime()));
  }
  uint32_t channels = std::min(numberChannels_, list.numberBuffers);
  int64_t heldEnd = endTime();
  // The skipped times become part of the held range, so they are zeroed in all channels; otherwise
  // a fetch would return older frames from the same places.
  if (startWrite > heldEnd) {
    uint32_t gapBytes = uint32_t(startWrite - heldEnd) * bytesPerFrame_;
    for (uint32_t k = 0; k < numberChannels_; ++k) writeWrapped(k, frameOffset(heldEnd), nullptr, gapBytes);
  }
  uint32_t bytes = frames * bytesPerFrame_;
  for (uint32_t k = 0; k < channels; ++k) {
    // A buffer with null data is stored as silence, since writeWrapped() zeroes for a null source.
    writeWrapped(k, frameOffset(startWrite), static_cast<const uint8_t*>(list.buffers[k].data), bytes);
  }
  // The end moves only after the copy, so a reader is not offered frames that are still being
  // written.
  setTimeBoundsWithStartTimeEndTime(startTime(), endWrite);
  return kOK;
}

int CRingBuffer::fetchFramesStartTimeAheadOK(AudioBufferList& list, uint32_t frames, int64_t startRead,
                                             bool aheadOK) {
  int64_t endRead = startRead + frames;
  if (int status = checkTimeBoundsEndTimeAheadOK(startRead, endRead, aheadOK)) return status;
  uint32_t bytes = frames * bytesPerFrame_;
  uint32_t channels = std::min(numberChannels_, list.numberBuffers);
  for (uint32_t k = 0; k < channels; ++k) {
    readWrapped(k, frameOffset(startRead), static_cast<uint8_t*>(list.buffers[k].data), bytes);
    list.buffers[k].dataByteSize = bytes;
  }
  // If the writer moved the start past startRead during the copy, this returns a nonzero code and
  // the copied data must be discarded.
  return checkTimeBoundsEndTimeAheadOK(startRead, endRead, aheadOK);
}
