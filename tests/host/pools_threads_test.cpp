// A pool shared by several threads.
#include <atomic>
#include <thread>
#include <vector>

#include "support/hosted_test.h"

namespace {

class Pools : public qvtest::HostedTest {};

TEST_F(Pools, ThreadsShareAPoolAndTheFailureSwitch) {
  Pool* pool = parent_pool();
  std::atomic<int64_t> failures{0};
  // Eight threads make 16000 attempts in all, and the 5000th fails for whichever thread makes it.
  // The switch fires once, so 15999 allocations succeed.
  host_.faults().fail_allocation_at = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      std::vector<void*> held;
      for (int i = 0; i < 2000; ++i) {
        void* block = pool->allocate(pool, 24, i % 2 ? QV_ZERO_FILL : 0);
        if (block == nullptr) {
          failures.fetch_add(1);
          continue;
        }
        held.push_back(block);
        // Each thread keeps at most 16 blocks and frees its oldest at 17, so frees run alongside
        // other threads' allocations.
        if (held.size() > 16) {
          pool->free(pool, held.front());
          held.erase(held.begin());
        }
      }
      // Without this the last blocks would stay live.
      for (void* block : held)
        pool->free(pool, block);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(host_.allocations(), 8 * 2000 - 1);
  EXPECT_EQ(host_.live_blocks(), 0);
  EXPECT_EQ(host_.contract_violations(), 0);
}

}  // namespace
