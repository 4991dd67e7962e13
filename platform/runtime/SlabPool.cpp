/*
 * Hands out fixed-size slots from aligned slabs and learns from one atomic count per slab when it
 * can be reused. allocate() moves the calling thread's cursor through its slab without a lock;
 * fetching or recycling a whole slab takes lock_. deallocate() finds the slab from the slot's
 * address and lowers the count, and the call that brings it to zero passes the slab to recycle().
 * Slots not yet handed out are part of the count, so a slab cannot be recycled while a thread is
 * still filling it.
 */
#include "platform/runtime/SlabPool.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/runtime/AddressSanitizer.h"

#ifdef BOPBOP_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

// Room for the Slab object; a multiple of the slot alignment, so that the first slot is aligned as
// well.
constexpr size_t kHeaderBytes = 64;

}  // namespace

// A slab's slots count as live from its making until each is freed; the slots a thread leaves
// unused when it ends are freed then.
struct SlabPool::Slab {
  std::atomic<uint32_t> live;
  SlabPool* pool;
};

struct SlabPool::Cursor {
  SlabPool* pool = nullptr;
  Slab* slab = nullptr;
  uint32_t next = 0;
};

struct SlabPool::ThreadCursors {
  std::vector<Cursor> cursors;
  ~ThreadCursors() {
    for (const Cursor& cursor : cursors) {
      // For a slab handed out to its end this passes 0, and release() then returns without reading
      // the slab, which may already be recycled or freed.
      if (cursor.slab) release(cursor.slab, cursor.pool->slotsPerSlab_ - cursor.next);
    }
  }
};

// With a 16-byte max_align_t, 40-byte slots are rounded up to 48, giving (65536 - 64) / 48 = 1364
// per slab. The reserve holds the 256 slabs that recycle() may keep, plus one.
SlabPool::SlabPool(size_t slotBytes)
    : slotBytes_((slotBytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t)),
      slotsPerSlab_(uint32_t((kSlabBytes - kHeaderBytes) / slotBytes_)) {
  // Giving a slab back must not allocate.
  free_.reserve(kKeptFreeBytes / kSlabBytes + 1);
}

SlabPool::~SlabPool() {
  // The slab this thread was filling comes back first.
  auto& cursors = threadCursors().cursors;
  for (auto cursor = cursors.begin(); cursor != cursors.end(); ++cursor) {
    if (cursor->pool != this) continue;
    if (cursor->slab) release(cursor->slab, slotsPerSlab_ - cursor->next);
    // A cursor left behind would match a later pool at the same address, and the thread's end
    // would read the dead pool through it.
    cursors.erase(cursor);
    break;
  }
  for (Slab* slab : free_) {
    UNPOISON(reinterpret_cast<char*>(slab) + kHeaderBytes, kSlabBytes - kHeaderBytes);
    std::free(slab);
  }
}

SlabPool::ThreadCursors& SlabPool::threadCursors() {
  thread_local ThreadCursors mine;
  return mine;
}

SlabPool::Cursor& SlabPool::cursorOfThisThread() {
  ThreadCursors& mine = threadCursors();
  for (Cursor& cursor : mine.cursors) {
    if (cursor.pool == this) return cursor;
  }
  mine.cursors.push_back({this, nullptr, 0});
  return mine.cursors.back();
}

void* SlabPool::allocate() {
  Cursor& cursor = cursorOfThisThread();
  // A slab handed out to its end needs nothing more from us: its frees give it back.
  if (!cursor.slab || cursor.next == slotsPerSlab_) {
    // If takeSlab() throws, the cursor is unchanged and the next call tries again.
    cursor.slab = takeSlab();
    cursor.next = 0;
  }
  char* slot = reinterpret_cast<char*>(cursor.slab) + kHeaderBytes + size_t(cursor.next++) * slotBytes_;
  UNPOISON(slot, slotBytes_);
  return slot;
}

void SlabPool::deallocate(void* slot) noexcept {
  // Slabs are aligned to their own size, so clearing the low 16 bits of a slot's address gives its
  // slab: 0x52340 becomes 0x50000.
  auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(slot) & ~uintptr_t(kSlabBytes - 1));
  // Must precede release(), after which the slab may be in another thread's hands or freed.
  POISON(slot, slab->pool->slotBytes_);
  release(slab, 1);
}

void SlabPool::release(Slab* slab, uint32_t slots) noexcept {
  // fetch_sub returns the count before the subtraction, so just one caller finds it equal to its
  // own share. acq_rel lets that caller see what the other threads did with their slots before the
  // memory is reused.
  if (slots != 0 && slab->live.fetch_sub(slots, std::memory_order_acq_rel) == slots) slab->pool->recycle(slab);
}

SlabPool::Slab* SlabPool::takeSlab() {
  void* memory = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!free_.empty()) {
      memory = free_.back();
      free_.pop_back();
    }
  }
  if (!memory) {
    memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (!memory) throw std::bad_alloc();
    // Only new memory needs this: in a slab from free_ the slots are still poisoned, either by
    // their frees or because they were never handed out.
    POISON(static_cast<char*>(memory) + kHeaderBytes, kSlabBytes - kHeaderBytes);
  }
  auto* slab = new (memory) Slab{{slotsPerSlab_}, this};
  return slab;
}

void SlabPool::recycle(Slab* slab) noexcept {
  slab->~Slab();
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (free_.size() * kSlabBytes < kKeptFreeBytes) {
      free_.push_back(slab);
      return;
    }
  }
  UNPOISON(reinterpret_cast<char*>(slab) + kHeaderBytes, kSlabBytes - kHeaderBytes);
  std::free(slab);
}

size_t SlabPool::keptFreeSlabs() {
  std::lock_guard<std::mutex> hold(lock_);
  return free_.size();
}
