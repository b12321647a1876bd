// The host's pools: zero fill, counters, the allocation-failure switch and misuse.
#include <cstring>
#include <thread>
#include <vector>

#include "support/hosted_test.h"

namespace {

class Pools : public qvtest::HostedTest {};

TEST_F(Pools, ZeroFillGivesZeroedBlocksEvenOverReusedMemory) {
  Pool* pool = parent_pool();
  ASSERT_NE(pool, nullptr);
  for (int round = 0; round < 4; ++round) {
    auto* dirty = static_cast<uint8_t*>(pool->allocate(pool, 4096, 0));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xCD, 4096);
    pool->free(pool, dirty);
    auto* clean = static_cast<uint8_t*>(pool->allocate(pool, 4096, QV_ZERO_FILL));
    ASSERT_NE(clean, nullptr);
    for (int i = 0; i < 4096; ++i)
      ASSERT_EQ(clean[i], 0) << "byte " << i;
    pool->free(pool, clean);
  }
}

TEST_F(Pools, CountersFollowAllocateFreeAndDestroy) {
  Pool* a = parent_pool(u"a");
  Pool* b = host_.create_pool(u"b");
  EXPECT_EQ(host_.live_pools(), 2);
  void* a1 = a->allocate(a, 16, 0);
  void* a2 = a->allocate(a, 0, 0);  // size 0 is a block of its own
  void* a3 = a->allocate(a, 0, QV_ZERO_FILL);
  void* b1 = b->allocate(b, 100, QV_ZERO_FILL);
  ASSERT_TRUE(a1 && a2 && a3 && b1);
  EXPECT_NE(a2, a3);
  EXPECT_EQ(host_.allocations(), 4);
  EXPECT_EQ(host_.live_blocks(), 4);
  EXPECT_EQ(host_.live_blocks(a), 3);
  a->free(a, a2);
  a->free(a, nullptr);
  EXPECT_EQ(host_.live_blocks(), 3);
  a->destroy(a);  // frees a1 and a3
  EXPECT_EQ(host_.live_blocks(), 1);
  EXPECT_EQ(host_.live_blocks(a), 0);
  EXPECT_EQ(host_.live_blocks(b), 1);
  EXPECT_EQ(host_.live_pools(), 1);
  EXPECT_EQ(host_.allocations(), 4);
  EXPECT_EQ(host_.contract_violations(), 0);
  b->free(b, b1);
  EXPECT_EQ(host_.live_blocks(), 0);
}

TEST_F(Pools, TheNthAllocationAcrossAllPoolsFailsOnce) {
  Pool* a = parent_pool();
  Pool* b = parent_pool();
  host_.faults().fail_allocation_at = 3;
  EXPECT_NE(a->allocate(a, 8, 0), nullptr);
  EXPECT_NE(b->allocate(b, 8, 0), nullptr);
  EXPECT_EQ(a->allocate(a, 8, QV_ZERO_FILL), nullptr);
  EXPECT_EQ(host_.faults().fail_allocation_at, 0);
  EXPECT_NE(b->allocate(b, 8, 0), nullptr);
  EXPECT_NE(a->allocate(a, 8, 0), nullptr);
  EXPECT_EQ(host_.allocations(), 4);
  EXPECT_EQ(host_.live_blocks(), 4);
  host_.faults().fail_allocation_at = 1;
  EXPECT_EQ(b->allocate(b, 8, 0), nullptr);
  // An impossible size is refused, not attempted.
  EXPECT_EQ(a->allocate(a, ~uint64_t{0}, 0), nullptr);
}

TEST_F(Pools, NoPoolsSwitchOnlyAffectsTheParent) {
  host_.faults().no_pools = true;
  EXPECT_EQ(parent_pool(), nullptr);
  EXPECT_NE(host_.create_pool(u"direct"), nullptr);
  host_.faults().no_pools = false;
  EXPECT_NE(parent_pool(), nullptr);
}

TEST_F(Pools, MisuseIsCountedAndHarmless) {
  Pool* a = parent_pool();
  Pool* b = parent_pool();
  void* block = a->allocate(a, 32, 0);
  int local = 0;
  b->free(b, block);   // not b's block
  b->free(b, &local);  // nobody's block
  EXPECT_EQ(host_.contract_violations(), 2);
  EXPECT_EQ(host_.live_blocks(a), 1);
  a->destroy(a);
  EXPECT_EQ(a->allocate(a, 8, 0), nullptr);  // destroyed
  a->destroy(a);
  EXPECT_EQ(host_.contract_violations(), 4);
  EXPECT_EQ(host_.live_blocks(), 0);
}

}  // namespace
