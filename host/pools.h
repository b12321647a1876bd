// Host pools: the Pool records handed to the module, the blocks each holds, and the counters and the
// allocation-failure switch that all pools of one host share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "abi/qvalea_abi.h"

namespace qvhost {

class PoolRegistry;

class HostPool {
 public:
  HostPool(PoolRegistry& registry, std::string name);
  ~HostPool();
  HostPool(const HostPool&) = delete;
  HostPool& operator=(const HostPool&) = delete;

  Pool* record() { return &handle_.ops; }
  static HostPool* from(Pool* pool);

  void* allocate(uint64_t size, uint32_t flags);
  void free(void* block);
  void destroy();  // frees every live block; the pool then refuses all further use
  int64_t live_blocks() const;

 private:
  struct Handle {
    Pool ops;
    HostPool* owner;
  };
  void release_all_locked();

  Handle handle_;
  PoolRegistry& registry_;
  std::string name_;
  mutable std::mutex mutex_;
  std::unordered_set<void*> blocks_;
  bool alive_ = true;
};

class PoolRegistry {
 public:
  PoolRegistry(std::atomic<int64_t>& fail_allocation_at, std::atomic<int64_t>& violations)
      : fail_allocation_at_(fail_allocation_at), violations_(violations) {}

  Pool* create(std::string name);
  int64_t live_blocks(const Pool* pool) const;  // 0 for a pool this registry does not hold

  // True when this allocation is the one the failure switch names; the switch then resets to 0.
  bool allocation_fails();
  void count_violation() { violations_.fetch_add(1); }

  std::atomic<int64_t> live_blocks_total{0};
  std::atomic<int64_t> allocations{0};
  std::atomic<int64_t> live_pools{0};

 private:
  std::atomic<int64_t>& fail_allocation_at_;
  std::atomic<int64_t>& violations_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<HostPool>> pools_;  // destroyed pools stay here until the host ends
};

}  // namespace qvhost
