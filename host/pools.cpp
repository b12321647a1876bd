// The reference host's memory pools: zero-filled blocks, counters and the allocation-failure switch.
#include "host/pools.h"

#include <cstdlib>
#include <new>

namespace qvhost {
namespace {

void pool_destroy(Pool* self) {
  HostPool::from(self)->destroy();
}
void* pool_allocate(Pool* self, uint64_t size, uint32_t flags) {
  return HostPool::from(self)->allocate(size, flags);
}
void pool_free(Pool* self, void* block) {
  HostPool::from(self)->free(block);
}

}  // namespace

HostPool::HostPool(PoolRegistry& registry, std::string name)
    : handle_{{pool_destroy, pool_allocate, pool_free}, this}, registry_(registry), name_(std::move(name)) {}

HostPool::~HostPool() {
  std::lock_guard<std::mutex> guard(mutex_);
  release_all_locked();
}

HostPool* HostPool::from(Pool* pool) {
  return reinterpret_cast<Handle*>(pool)->owner;
}

void* HostPool::allocate(uint64_t size, uint32_t flags) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!alive_) {
    registry_.count_violation();
    return nullptr;
  }
  if (registry_.allocation_fails()) return nullptr;
  if (size > static_cast<uint64_t>(SIZE_MAX) / 2) return nullptr;
  // A zero-size request still gets a block of its own, so that it can be told apart and freed.
  const size_t bytes = size == 0 ? 1 : static_cast<size_t>(size);
  void* block = (flags & QV_ZERO_FILL) != 0 ? std::calloc(1, bytes) : std::malloc(bytes);
  if (block == nullptr) return nullptr;
  try {
    blocks_.insert(block);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  registry_.allocations.fetch_add(1);
  registry_.live_blocks_total.fetch_add(1);
  return block;
}

void HostPool::free(void* block) {
  if (block == nullptr) return;
  std::lock_guard<std::mutex> guard(mutex_);
  if (!alive_ || blocks_.erase(block) == 0) {
    registry_.count_violation();
    return;
  }
  std::free(block);
  registry_.live_blocks_total.fetch_sub(1);
}

void HostPool::destroy() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!alive_) {
    registry_.count_violation();
    return;
  }
  release_all_locked();
  alive_ = false;
  registry_.live_pools.fetch_sub(1);
}

int64_t HostPool::live_blocks() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return static_cast<int64_t>(blocks_.size());
}

void HostPool::release_all_locked() {
  for (void* block : blocks_)
    std::free(block);
  registry_.live_blocks_total.fetch_sub(static_cast<int64_t>(blocks_.size()));
  blocks_.clear();
}

Pool* PoolRegistry::create(std::string name) {
  try {
    auto pool = std::make_unique<HostPool>(*this, std::move(name));
    std::lock_guard<std::mutex> guard(mutex_);
    pools_.push_back(std::move(pool));
    live_pools.fetch_add(1);
    return pools_.back()->record();
  } catch (...) {
    return nullptr;
  }
}

int64_t PoolRegistry::live_blocks(const Pool* pool) const {
  std::lock_guard<std::mutex> guard(mutex_);
  for (const auto& candidate : pools_) {
    if (candidate->record() == pool) return candidate->live_blocks();
  }
  return 0;
}

bool PoolRegistry::allocation_fails() {
  int64_t remaining = fail_allocation_at_.load();
  while (remaining > 0) {
    if (fail_allocation_at_.compare_exchange_weak(remaining, remaining - 1)) return remaining == 1;
  }
  return false;
}

}  // namespace qvhost
