/*
 * Checks the ring buffer on a single thread: capacity rounding, refusals, the codes of the range
 * check, gap filling and going back in time. Frames supplies samples whose values encode channel
 * and time, so a fetched value tells where it came from. The tests store at chosen times, then
 * compare the held bounds and, in some cases, the fetched samples with values worked out from the
 * sample time.
 */
#include "songs/CCoreAudioLite/Utilities/CRingBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Two channels of 32-bit samples whose values name their channel and sample time.
struct Frames {
  Frames(uint32_t count) : left(count), right(count) {
    buffers[0] = {1, count * 4, left.data()};
    buffers[1] = {1, count * 4, right.data()};
  }
  static Frames counting(int64_t start, uint32_t count) {
    // Returning this by value keeps the buffer pointers right, because a moved vector keeps its
    // storage. A copy would still point at the samples of the original.
    Frames frames(count);
    for (uint32_t i = 0; i < count; ++i) {
      // Left values are even and right values odd: time 5 gives 10 and 11. Swapped channels or a
      // shift by one frame therefore show up.
      frames.left[i] = int32_t(start + i) * 2;
      frames.right[i] = int32_t(start + i) * 2 + 1;
    }
    return frames;
  }
  // The list refers to this object's buffers, so the Frames must outlive it, and sizes set by a
  // fetch appear in buffers.
  AudioBufferList list() { return {2, buffers}; }

  std::vector<int32_t> left, right;
  AudioBuffer buffers[2];
};

TEST(CRingBuffer, CapacityRoundsUpToAPowerOfTwo) {
  CRingBuffer ring(2, 4, 1000);
  EXPECT_EQ(ring.capacityFrames(), 1024u);
  EXPECT_EQ(ring.capacityBytes(), 4096u);
  // 1025 masked with 1023 is frame 1, which is 4 bytes into the block.
  EXPECT_EQ(ring.frameOffset(1025), 4u);
  EXPECT_EQ(CRingBuffer(1, 2, 1024).capacityFrames(), 1024u);
}

TEST(CRingBuffer, StoringMoreThanTheCapacityIsRefused) {
  CRingBuffer ring(2, 4, 1024);
  Frames frames(1025);
  AudioBufferList list = frames.list();
  EXPECT_EQ(ring.storeFramesStartWrite(list, 1025, 0), CRingBuffer::kTooMuch);
  // The refusal comes before the bounds are touched.
  EXPECT_EQ(ring.endTime(), 0);
}

TEST(CRingBuffer, RangesAreCheckedAgainstWhatIsHeld) {
  CRingBuffer ring(2, 4, 1024);
  Frames first = Frames::counting(0, 1024);
  Frames second = Frames::counting(2048, 1024);
  AudioBufferList list = first.list();
  ASSERT_EQ(ring.storeFramesStartWrite(list, 1024, 0), 0);
  list = second.list();
  // The end becomes 3072 and the start 3072 - 1024 = 2048, so nothing of the first store remains
  // held.
  ASSERT_EQ(ring.storeFramesStartWrite(list, 1024, 2048), 0);
  int64_t start = 0, end = 0;
  ASSERT_EQ(ring.getTimeBoundsEndTime(&start, &end), 0);
  EXPECT_EQ(start, 2048);
  EXPECT_EQ(end, 3072);

  struct Case {
    int64_t start;
    uint32_t frames;
    bool aheadOK;
    int expected;
  };
  const Case cases[] = {
      {0, 1024, false, -2},    // wholly before
      {2000, 100, false, -1},  // starts before
      {2000, 1100, false, 3},  // starts before, ends after
      {3000, 100, false, 1},   // ends after the held end
      {3000, 100, true, 0},    // ... which reading ahead accepts
      {3100, 10, false, 2},    // starts after the held end
      {3100, 10, true, 2},
      {2048, 1024, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.frames << (c.aheadOK ? " ahead" : ""));
    Frames out(c.frames);
    AudioBufferList outList = out.list();
    EXPECT_EQ(ring.fetchFramesStartTimeAheadOK(outList, c.frames, c.start, c.aheadOK), c.expected);
    // Contents are compared only for the case that covers exactly the second store.
    if (c.expected == 0 && c.start == 2048) {
      EXPECT_EQ(out.left, second.left);
      EXPECT_EQ(out.right, second.right);
      EXPECT_EQ(out.buffers[0].dataByteSize, 4096u);
    }
  }
}

TEST(CRingBuffer, AGapIsZeroedInEveryChannelAcrossTheWrap) {
  CRingBuffer ring(2, 4, 1024);
  Frames full = Frames::counting(800, 1024);  // 800..1824: the end lies at offset 800
  AudioBufferList list = full.list();
  ASSERT_EQ(ring.storeFramesStartWrite(list, 1024, 800), 0);
  // The gap is 376 frames from offset 800: 224 reach the block's end and the other 152 lie at its
  // start.
  Frames later = Frames::counting(2200, 10);  // the gap 1824..2200 wraps past the block's end
  list = later.list();
  ASSERT_EQ(ring.storeFramesStartWrite(list, 10, 2200), 0);
  // The new end 2210 less the capacity of 1024.
  EXPECT_EQ(ring.startTime(), 1186);
  EXPECT_EQ(ring.endTime(), 2210);
  Frames out(1024);
  AudioBufferList outList = out.list();
  ASSERT_EQ(ring.fetchFramesStartTimeAheadOK(outList, 1024, 1186, false), 0);
  for (int64_t t = 1186; t < 2210; ++t) {
    size_t i = size_t(t - 1186);
    // Without the zeroing, time 1824 would read the frame of time 800, which shares its offset,
    // and give 1600 on the left.
    int32_t left = t < 1824 ? int32_t(t) * 2 : t < 2200 ? 0 : int32_t(t) * 2;
    int32_t right = t < 1824 ? int32_t(t) * 2 + 1 : t < 2200 ? 0 : int32_t(t) * 2 + 1;
    ASSERT_EQ(out.left[i], left) << t;
    ASSERT_EQ(out.right[i], right) << t;
  }
}

TEST(CRingBuffer, StoringBeforeTheHeldEndStartsAfresh) {
  CRingBuffer ring(2, 4, 1024);
  Frames frames = Frames::counting(500, 100);
  AudioBufferList list = frames.list();
  ASSERT_EQ(ring.storeFramesStartWrite(list, 100, 500), 0);
  Frames back = Frames::counting(100, 50);
  list = back.list();
  // 100 lies before the held end of 600, so the range restarts empty at 100 and grows to 150. The
  // earlier frames are no longer offered, though their bytes are not cleared.
  ASSERT_EQ(ring.storeFramesStartWrite(list, 50, 100), 0);
  EXPECT_EQ(ring.startTime(), 100);
  EXPECT_EQ(ring.endTime(), 150);
}

}  // namespace
