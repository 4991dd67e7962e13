/*
 * Checks when slabs return to the pool, by counting the kept free slabs after frees on the
 * allocating thread and on another one.
 */
#include "platform/runtime/SlabPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(SlabPool, SlotsAreDistinctAlignedAndWholeSlabsComeBackForReuse) {
  // With 16-byte alignment a slot takes 48 bytes and a slab holds 1364, so count is 4097: three
  // full slabs and 5 slots of a fourth.
  SlabPool pool(40);
  const size_t count = pool.slotsPerSlab() * 3 + 5;
  std::vector<void*> slots;
  for (size_t i = 0; i < count; ++i) {
    slots.push_back(pool.allocate());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slots.back()) % alignof(std::max_align_t), 0u);
    std::memset(slots.back(), int(i), 40);
  }
  EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), count);
  EXPECT_EQ(pool.keptFreeSlabs(), 0u);
  // Freed in a scattered order; the slab still being filled stays with this thread.
  for (size_t i = 0; i < count; i += 2) SlabPool::deallocate(slots[i]);
  EXPECT_EQ(pool.keptFreeSlabs(), 0u) << "no slab is wholly free yet";
  for (size_t i = 1; i < count; i += 2) SlabPool::deallocate(slots[i]);
  EXPECT_EQ(pool.keptFreeSlabs(), 3u);
  // Comes from the fourth slab, whose unused slots still count as live although its first 5 were
  // freed.
  void* again = pool.allocate();
  EXPECT_EQ(pool.keptFreeSlabs(), 3u) << "the thread's own slab still had room";
  SlabPool::deallocate(again);
}

TEST(SlabPool, SlotsMadeOnOneThreadAreFreedOnAnotherAndAThreadsUnusedRestIsGivenBack) {
  SlabPool pool(100);
  std::vector<void*> slots;
  std::thread maker([&] {
    for (size_t i = 0; i < pool.slotsPerSlab() + 1; ++i) slots.push_back(pool.allocate());
  });
  // Joining also waits for the thread's cursors to be destroyed, which gives back the unused slots
  // of its second slab; without that only the full slab could return.
  maker.join();
  for (void* slot : slots) SlabPool::deallocate(slot);
  EXPECT_EQ(pool.keptFreeSlabs(), 2u) << "the full slab and the one the ended thread had begun";
}

}  // namespace
