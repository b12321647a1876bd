// Host pools: the Pool records handed to the module, the blocks each holds, and the counters and the
// allocation-failure switch that all pools of one host share. A destroyed pool is freed at once; only
// its small Pool record is kept, for the last kDestroyedPoolsKept pools, so that a use after
// destruction is counted as a violation while memory stays flat however many pools come and go.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "abi/qvalea_abi.h"

namespace qvhost {

class PoolRegistry;
class HostPool;

// The record the module holds: the three operations, and whom they reach. It outlives its pool for a
// while: once the pool is destroyed its operations only count violations.
struct PoolHandle {
  Pool ops;
  HostPool* owner;  // null once the pool is destroyed
  PoolRegistry* registry;
};

class HostPool {
 public:
  HostPool(PoolRegistry& registry, PoolHandle& handle, std::string name);
  ~HostPool();
  HostPool(const HostPool&) = delete;
  HostPool& operator=(const HostPool&) = delete;

  static HostPool* from(Pool* pool);

  void* allocate(uint64_t size, uint32_t flags);
  void free(void* block);
  void release_all();  // frees every live block
  int64_t live_blocks() const;

 private:
  void release_all_locked();

  PoolRegistry& registry_;
  std::string name_;
  mutable std::mutex mutex_;
  std::unordered_set<void*> blocks_;
};

class PoolRegistry {
 public:
  PoolRegistry(std::atomic<int64_t>& fail_allocation_at, std::atomic<int64_t>& violations)
      : fail_allocation_at_(fail_allocation_at), violations_(violations) {}

  // How many destroyed pools' records are kept to recognise a use after destruction.
  static constexpr size_t kDestroyedPoolsKept = 4096;

  Pool* create(std::string name);
  // Frees the pool and its blocks and keeps its record, whose operations then count violations.
  void destroy(Pool* pool);
  int64_t live_blocks(const Pool* pool) const;  // 0 for a pool this registry does not hold
  size_t records_kept() const;                  // records of live pools and of destroyed ones kept

  // True when this allocation is the one the failure switch names; the switch then resets to 0.
  bool allocation_fails();
  void count_violation() { violations_.fetch_add(1); }

  std::atomic<int64_t> live_blocks_total{0};
  std::atomic<int64_t> allocations{0};
  std::atomic<int64_t> live_pools{0};

 private:
  std::atomic<int64_t>& fail_allocation_at_;
  std::atomic<int64_t>& violations_;
  struct LivePool {
    std::unique_ptr<PoolHandle> handle;
    std::unique_ptr<HostPool> pool;
  };
  mutable std::mutex mutex_;
  std::unordered_map<const Pool*, LivePool> pools_;
  std::deque<std::unique_ptr<PoolHandle>> destroyed_;  // the newest last, at most kDestroyedPoolsKept
};

}  // namespace qvhost
