// A writer and a reader thread share one ring buffer. The reader tells the writer how far it has
// read, so the writer never overwrites frames the reader may still copy; every fetch that the
// bounds allow must then hold exactly the frames of its sample times. Built on its own with
// ThreadSanitizer as ring_buffer_tsan_tests (docs/ARCHITECTURE.md, Build).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "songs/CCoreAudioLite/Utilities/CRingBuffer.h"

namespace {

constexpr uint32_t kCapacity = 4096;
constexpr uint32_t kChunk = 512;
constexpr int64_t kTotalFrames = 1 << 20;

int32_t sampleAt(int64_t time, uint32_t channel) { return int32_t(time * 2 + channel); }

TEST(CRingBufferThreads, AWriterAndAReaderNeverTearAFrame) {
  CRingBuffer ring(2, 4, kCapacity);
  std::atomic<int64_t> readUpTo{0};
  std::atomic<bool> failed{false};

  std::thread writer([&] {
    std::vector<int32_t> left(kChunk), right(kChunk);
    AudioBuffer buffers[2] = {{1, kChunk * 4, left.data()}, {1, kChunk * 4, right.data()}};
    AudioBufferList list{2, buffers};
    for (int64_t time = 0; time < kTotalFrames && !failed.load(); time += kChunk) {
      while (time + kChunk - readUpTo.load(std::memory_order_acquire) > kCapacity && !failed.load()) {
        std::this_thread::yield();
      }
      for (uint32_t i = 0; i < kChunk; ++i) {
        left[i] = sampleAt(time + i, 0);
        right[i] = sampleAt(time + i, 1);
      }
      if (ring.storeFramesStartWrite(list, kChunk, time) != 0) failed = true;
    }
  });

  int64_t fetches = 0;
  std::vector<int32_t> left(kChunk), right(kChunk);
  AudioBuffer buffers[2] = {{1, 0, left.data()}, {1, 0, right.data()}};
  AudioBufferList list{2, buffers};
  for (int64_t time = 0; time < kTotalFrames && !failed.load();) {
    int status = ring.fetchFramesStartTimeAheadOK(list, kChunk, time, false);
    if (status == CRingBuffer::kEndsAfterHeldEnd || status == CRingBuffer::kStartsAfterHeldEnd) {
      std::this_thread::yield();  // not written yet
      continue;
    }
    if (status != 0) {
      ADD_FAILURE() << "fetch at " << time << " returned " << status;
      failed = true;
      break;
    }
    for (uint32_t i = 0; i < kChunk && !failed.load(); ++i) {
      if (left[i] != sampleAt(time + i, 0) || right[i] != sampleAt(time + i, 1)) {
        ADD_FAILURE() << "torn frame at " << time + i;
        failed = true;
      }
    }
    time += kChunk;
    ++fetches;
    readUpTo.store(time, std::memory_order_release);
  }
  writer.join();
  EXPECT_FALSE(failed.load());
  EXPECT_EQ(fetches, kTotalFrames / kChunk);
}

}  // namespace
