// The extension instance: creation from the host parent's pool, version operations and destruction.
#include "module/instance.h"

#include <cstring>

namespace qv {
namespace {

constexpr uint32_t kJournalMode = 0x40000000u;

void report_no_memory(MessageService* messages) {
  if (messages != nullptr) messages->report(messages, QV_LEVEL_ERROR, QV_HOST_NO_MEMORY);
}

// Each output pointer is optional and a null one is skipped. For kInstanceVersion, {7, 1, 1}, a
// receives 7, b 1 and c 1.
void write_version(const uint64_t (&version)[3], uint64_t* a, uint64_t* b, uint64_t* c) {
  if (a != nullptr) *a = version[0];
  if (b != nullptr) *b = version[1];
  if (c != nullptr) *c = version[2];
}

}  // namespace

ExtensionInstance* instance_create(HostParent* parent, MessageService* messages) {
  // Without a parent there is no source for a pool. This path returns null without a report, even
  // when messages is given.
  if (parent == nullptr) return nullptr;

  const PoolOptions options{};
  Pool* pool = parent->create_pool(parent, &options, messages, u"qvu pool");
  if (pool == nullptr) {
    report_no_memory(messages);
    return nullptr;
  }

  void* block = pool->allocate(pool, sizeof(ExtensionInstance), QV_ZERO_FILL);
  if (block == nullptr) {
    report_no_memory(messages);
    // No instance owns the pool yet, so instance_destroy could not release it later.
    pool->destroy(pool);
    return nullptr;
  }

  auto* instance = static_cast<ExtensionInstance*>(block);
  // Fields not assigned below start out as zero or null.
  std::memset(instance, 0, sizeof(ExtensionInstance));
  instance->instance_version = instance_version;
  instance->instance_base_version = instance_base_version;
  instance->parent = parent;
  instance->instance_destroy = instance_destroy;
  instance->pool = pool;
  // While this stays 0, instance_destroy releases the journal without calling pre_close.
  instance->journal_close = 0;
  instance->catalogue = &routine_catalogue;

  // A missing journal is no error: the instance then simply has none.
  const JournalRequest request{{0, 0}, kJournalMode, 0};
  instance->journal = parent->open_journal(parent, &request, 0, u"qvfncwubit Jnl");
  return instance;
}

int64_t instance_version(ExtensionInstance*, uint64_t* a, uint64_t* b, uint64_t* c) {
  write_version(kInstanceVersion, a, b, c);
  return 0;
}

int64_t instance_base_version(ExtensionInstance*, uint64_t* a, uint64_t* b, uint64_t* c) {
  write_version(kInstanceBaseVersion, a, b, c);
  return 0;
}

// A null instance is accepted and gives 0. The values x, y and z go only to pre_close, so they
// have no effect without a journal or with the flag at 0.
int64_t instance_destroy(ExtensionInstance* instance, uint64_t x, uint64_t y, uint64_t z) {
  if (instance == nullptr) return 0;
  Journal* journal = instance->journal;
  if (journal != nullptr) {
    // This must come before release, after which the journal pointer may no longer be valid.
    if (instance->journal_close != 0) journal->pre_close(journal, x, y, z);
    journal->release(journal);
  }
  // The pool holds the instance record: read everything needed before destroying it.
  Pool* pool = instance->pool;
  // The instance pointer dangles from here on.
  if (pool != nullptr) pool->destroy(pool);
  return 0;
}

}  // namespace qv
