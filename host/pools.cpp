/*
 * Serves pool operations that arrive with nothing but a record's address, from which the handle
 * and then the pool or the registry are reached. Allocating and freeing work under the pool's own
 * mutex, creating and destroying under the registry's. Where both are needed the registry's is
 * taken first; pool code touches only atomics of the registry, so the order cannot reverse.
 */
#include "host/pools.h"

#include <cstdlib>
#include <new>

namespace qvhost {
namespace {

PoolHandle& handle_of(Pool* pool) {
  return *reinterpret_cast<PoolHandle*>(pool);
}

void pool_destroy(Pool* self) {
  handle_of(self).registry->destroy(self);
}
void* pool_allocate(Pool* self, uint64_t size, uint32_t flags) {
  return HostPool::from(self)->allocate(size, flags);
}
void pool_free(Pool* self, void* block) {
  HostPool::from(self)->free(block);
}

// The operations of a destroyed pool's record.
void destroyed_destroy(Pool* self) {
  handle_of(self).registry->count_violation();
}
void* destroyed_allocate(Pool* self, uint64_t, uint32_t) {
  handle_of(self).registry->count_violation();
  return nullptr;
}
void destroyed_free(Pool* self, void* block) {
  // Freeing null is no violation here, just as HostPool::free ignores it.
  if (block != nullptr) handle_of(self).registry->count_violation();
}

}  // namespace

static_assert(offsetof(PoolHandle, ops) == 0, "the module's Pool pointer is the handle's address");

HostPool::HostPool(PoolRegistry& registry, PoolHandle& handle, std::string name)
    : registry_(registry), name_(std::move(name)) {
  // The handle stores this, so the pool must stay at its address.
  handle = PoolHandle{{pool_destroy, pool_allocate, pool_free}, this, &registry};
}

HostPool::~HostPool() {
  std::lock_guard<std::mutex> guard(mutex_);
  release_all_locked();
}

HostPool* HostPool::from(Pool* pool) {
  return handle_of(pool).owner;
}

void* HostPool::allocate(uint64_t size, uint32_t flags) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The failure switch is asked first, so a request refused for its size also counts it down.
  if (registry_.allocation_fails()) return nullptr;
  if (size > static_cast<uint64_t>(SIZE_MAX) / 2) return nullptr;
  // A zero-size request still gets a block of its own, so that it can be told apart and freed.
  const size_t bytes = size == 0 ? 1 : static_cast<size_t>(size);
  void* block = (flags & QV_ZERO_FILL) != 0 ? std::calloc(1, bytes) : std::malloc(bytes);
  if (block == nullptr) return nullptr;
  try {
    blocks_.insert(block);
  } catch (...) {
    // A block that could not be recorded could never be freed through the pool, so it is given
    // back at once.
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
  // Only blocks on record reach std::free; a foreign or already freed pointer is counted instead.
  if (blocks_.erase(block) == 0) {
    registry_.count_violation();
    return;
  }
  std::free(block);
  registry_.live_blocks_total.fetch_sub(1);
}

void HostPool::release_all() {
  std::lock_guard<std::mutex> guard(mutex_);
  release_all_locked();
}

int64_t HostPool::live_blocks() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return static_cast<int64_t>(blocks_.size());
}

// Needs mutex_ held by the caller. The count is subtracted before clear() empties the set.
void HostPool::release_all_locked() {
  for (void* block : blocks_)
    std::free(block);
  registry_.live_blocks_total.fetch_sub(static_cast<int64_t>(blocks_.size()));
  blocks_.clear();
}

Pool* PoolRegistry::create(std::string name) {
  try {
    auto handle = std::make_unique<PoolHandle>();
    auto pool = std::make_unique<HostPool>(*this, *handle, std::move(name));
    Pool* record = &handle->ops;
    std::lock_guard<std::mutex> guard(mutex_);
    // Moving the pointers leaves the handle in place, so record stays valid as key and as the
    // module's pointer.
    pools_.emplace(record, LivePool{std::move(handle), std::move(pool)});
    live_pools.fetch_add(1);
    return record;
  } catch (...) {
    return nullptr;
  }
}

void PoolRegistry::destroy(Pool* pool) {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto found = pools_.find(pool);
  if (found == pools_.end()) {
    count_violation();
    return;
  }
  found->second.pool->release_all();
  PoolHandle& handle = *found->second.handle;
  // Overwritten in place, because the module may still hold this address.
  handle.ops = Pool{destroyed_destroy, destroyed_allocate, destroyed_free};
  handle.owner = nullptr;
  try {
    destroyed_.push_back(std::move(found->second.handle));
  } catch (...) {
    // Without room for the record the handle stays with the map entry, which goes below.
  }
  pools_.erase(found);
  // The front is the oldest; its address is no longer valid after this.
  if (destroyed_.size() > kDestroyedPoolsKept) destroyed_.pop_front();
  live_pools.fetch_sub(1);
}

int64_t PoolRegistry::live_blocks(const Pool* pool) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto found = pools_.find(pool);
  return found == pools_.end() ? 0 : found->second.pool->live_blocks();
}

size_t PoolRegistry::records_kept() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return pools_.size() + destroyed_.size();
}

// Counts down to the failing call: from 3, two calls return false and the third, taking 1 to 0,
// returns true. A lost exchange reloads remaining and tries again; 0 or less means off.
bool PoolRegistry::allocation_fails() {
  int64_t remaining = fail_allocation_at_.load();
  while (remaining > 0) {
    if (fail_allocation_at_.compare_exchange_weak(remaining, remaining - 1)) return remaining == 1;
  }
  return false;
}

}  // namespace qvhost
