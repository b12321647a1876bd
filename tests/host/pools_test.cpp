/*
 * Exercises memory pools through their own members, with each pool passed as its own first
 * argument, and compares what happens with the counters the host keeps. Tests on the fixture take
 * pools from the parent or straight from the host and share that host's counters and failure
 * switches. The registry test instead builds its own registry around two local atomics, so
 * failures and misuse are counted there. Order matters throughout: live counts fall on free and on
 * destroy, while the allocation total is never lowered by either.
 */
#include "host/pools.h"

#include <cstring>
#include <thread>
#include <vector>

#include "support/host_fixture.h"

namespace {

TEST_F(PoolTest, ZeroFillGivesZeroedBlocksEvenOverReusedMemory) {
  Pool* pool = parent_pool();
  ASSERT_NE(pool, nullptr);
  for (int round = 0; round < 4; ++round) {
    auto* dirty = static_cast<uint8_t*>(pool->allocate(pool, 4096, 0));
    ASSERT_NE(dirty, nullptr);
    // Leaves a non-zero pattern behind, so that if the next allocation is given the same memory, a
    // skipped clear shows up as 0xCD.
    std::memset(dirty, 0xCD, 4096);
    pool->free(pool, dirty);
    auto* clean = static_cast<uint8_t*>(pool->allocate(pool, 4096, QV_ZERO_FILL));
    ASSERT_NE(clean, nullptr);
    for (int i = 0; i < 4096; ++i)
      ASSERT_EQ(clean[i], 0) << "byte " << i;
    pool->free(pool, clean);
  }
}

TEST_F(PoolTest, CountersFollowAllocateFreeAndDestroy) {
  Pool* a = parent_pool(u"a");
  Pool* b = host.create_pool(u"b");
  EXPECT_EQ(host.live_pools(), 2);
  void* a1 = a->allocate(a, 16, 0);
  void* a2 = a->allocate(a, 0, 0);  // size 0 is a block of its own
  void* a3 = a->allocate(a, 0, QV_ZERO_FILL);
  void* b1 = b->allocate(b, 100, QV_ZERO_FILL);
  ASSERT_TRUE(a1 && a2 && a3 && b1);
  EXPECT_NE(a2, a3);
  EXPECT_EQ(host.allocations(), 4);
  EXPECT_EQ(host.live_blocks(), 4);
  EXPECT_EQ(host.live_blocks(a), 3);
  a->free(a, a2);
  // Freeing null does nothing and is no violation: the live count drops from 4 to 3 for a2 alone.
  a->free(a, nullptr);
  EXPECT_EQ(host.live_blocks(), 3);
  a->destroy(a);  // frees a1 and a3
  EXPECT_EQ(host.live_blocks(), 1);
  EXPECT_EQ(host.live_blocks(a), 0);
  EXPECT_EQ(host.live_blocks(b), 1);
  EXPECT_EQ(host.live_pools(), 1);
  EXPECT_EQ(host.allocations(), 4);
  EXPECT_EQ(host.contract_violations(), 0);
  b->free(b, b1);
  EXPECT_EQ(host.live_blocks(), 0);
}

TEST_F(PoolTest, TheNthAllocationAcrossAllPoolsFailsOnce) {
  Pool* a = parent_pool();
  Pool* b = parent_pool();
  // Counts attempts over both pools: a and b succeed, a's second attempt is the third and fails.
  // The switch then reads 0, which is off. Failed attempts are left out of the total, so five
  // attempts give 4.
  host.faults().fail_allocation_at = 3;
  EXPECT_NE(a->allocate(a, 8, 0), nullptr);
  EXPECT_NE(b->allocate(b, 8, 0), nullptr);
  EXPECT_EQ(a->allocate(a, 8, QV_ZERO_FILL), nullptr);
  EXPECT_EQ(host.faults().fail_allocation_at, 0);
  EXPECT_NE(b->allocate(b, 8, 0), nullptr);
  EXPECT_NE(a->allocate(a, 8, 0), nullptr);
  EXPECT_EQ(host.allocations(), 4);
  EXPECT_EQ(host.live_blocks(), 4);
  host.faults().fail_allocation_at = 1;
  EXPECT_EQ(b->allocate(b, 8, 0), nullptr);
  // An impossible size is refused, not attempted.
  EXPECT_EQ(a->allocate(a, ~uint64_t{0}, 0), nullptr);
}

TEST_F(PoolTest, NoPoolsSwitchOnlyAffectsTheParent) {
  host.faults().no_pools = true;
  EXPECT_EQ(parent_pool(), nullptr);
  // Creating a pool directly on the host does not go through the parent, so the switch leaves it
  // alone.
  EXPECT_NE(host.create_pool(u"direct"), nullptr);
  host.faults().no_pools = false;
  EXPECT_NE(parent_pool(), nullptr);
}

TEST_F(PoolTest, MisuseIsCountedAndHarmless) {
  Pool* a = parent_pool();
  Pool* b = parent_pool();
  void* block = a->allocate(a, 32, 0);
  int local = 0;
  // A refused free leaves the block live in its real owner, which is why a still reports one block
  // below.
  b->free(b, block);   // not b's block
  b->free(b, &local);  // nobody's block
  EXPECT_EQ(host.contract_violations(), 2);
  EXPECT_EQ(host.live_blocks(a), 1);
  a->destroy(a);
  // The destroyed pool can still be called: this and the second destroy add one violation each,
  // from 2 to 4.
  EXPECT_EQ(a->allocate(a, 8, 0), nullptr);  // destroyed
  a->destroy(a);
  EXPECT_EQ(host.contract_violations(), 4);
  EXPECT_EQ(host.live_blocks(), 0);
}

// A destroyed pool is freed: however many pools come and go, the registry keeps the live ones and a
// bounded number of destroyed records, and a use of a recently destroyed pool is still counted.
TEST(PoolRegistry, DestroyedPoolsAreFreedAndABoundedRecordKept) {
  std::atomic<int64_t> fail_at{0};
  std::atomic<int64_t> violations{0};
  qvhost::PoolRegistry registry(fail_at, violations);
  Pool* kept = registry.create("kept");
  Pool* last = nullptr;
  for (int i = 0; i < 200000; ++i) {
    last = registry.create("pool");
    ASSERT_NE(last, nullptr);
    void* block = last->allocate(last, 64, 0);
    ASSERT_NE(block, nullptr);
    // The block is deliberately still live here, so the zero total after the loop depends on
    // destroy releasing it.
    last->destroy(last);
  }
  EXPECT_EQ(registry.records_kept(), 1 + qvhost::PoolRegistry::kDestroyedPoolsKept);
  EXPECT_EQ(registry.live_pools.load(), 1);
  EXPECT_EQ(registry.live_blocks_total.load(), 0);
  EXPECT_EQ(violations.load(), 0);
  // The most recently destroyed pool still has its record, so each of the three calls on it counts
  // as one violation.
  EXPECT_EQ(last->allocate(last, 8, 0), nullptr);
  int local = 0;
  last->free(last, &local);
  last->destroy(last);
  EXPECT_EQ(violations.load(), 3);
  EXPECT_NE(kept->allocate(kept, 8, 0), nullptr);
}

}  // namespace
