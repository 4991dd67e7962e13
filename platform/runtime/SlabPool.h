#pragma once
// Memory for many small objects of one size that are made in runs and die together, like the
// events of a chart: slots are handed out in order from aligned slabs, a free costs one atomic
// decrement, and a slab is given back once all its slots are free (kept for reuse up to a
// limit). No heap block and no lock per object. Any thread may allocate and free; each thread
// fills a slab of its own. A freed slot is never handed out again before its whole slab is free;
// under AddressSanitizer it stays poisoned until then, so stale uses are still caught.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class SlabPool {
 public:
  static constexpr size_t kSlabBytes = 64 * 1024;
  static constexpr size_t kKeptFreeBytes = 16 * 1024 * 1024;

  explicit SlabPool(size_t slotBytes);
  // Every slot must be free, and every other thread that allocated from the pool must have ended.
  ~SlabPool();
  SlabPool(const SlabPool&) = delete;
  SlabPool& operator=(const SlabPool&) = delete;

  void* allocate();
  static void deallocate(void* slot) noexcept;

  size_t slotsPerSlab() const noexcept { return slotsPerSlab_; }
  // Whole free slabs kept for reuse; for tests.
  size_t keptFreeSlabs();

 private:
  struct Slab;
  struct Cursor;
  struct ThreadCursors;
  static ThreadCursors& threadCursors();
  Cursor& cursorOfThisThread();
  Slab* takeSlab();
  void recycle(Slab* slab) noexcept;
  static void release(Slab* slab, uint32_t slots) noexcept;

  size_t slotBytes_;
  uint32_t slotsPerSlab_;
  std::mutex lock_;
  std::vector<Slab*> free_;
};
