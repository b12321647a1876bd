// The settings cache in the host's store record (the layout of a word: StoreSettings). The count is
// read before the setting, and the host counts a change after making it, so a word never pairs a
// count with a value older than that count.
#include "config/settings_cache.h"

#include <atomic>

#include "core/host_context.h"

namespace qv {
namespace {

StoreRecord* store_record() {
  HostContext* context = host_context;
  if (context == nullptr || context->name_value_get == nullptr) return nullptr;
  StoreRecord* record = nullptr;
  int64_t size = sizeof record;
  const uint32_t status = context->name_value_get(context, nullptr, 0, QV_TYPE_STORE_RECORD, &record, &size);
  if (status != QV_OK || size != sizeof record) return nullptr;
  return record;
}

std::atomic_ref<uint64_t> setting_word(StoreRecord* record, CachedSetting setting) {
  return std::atomic_ref<uint64_t>(record->settings[static_cast<int32_t>(setting)]);
}

}  // namespace

StoreSettings::StoreSettings() : record_(store_record()), changes_(0) {
  if (record_ != nullptr)
    changes_ = std::atomic_ref<uint64_t>(record_->changes).load(std::memory_order_acquire);
}

void StoreSettings::keep(CachedSetting setting, int32_t value) const {
  if (record_ == nullptr || value < kCachedValueMin || value > kCachedValueMax) return;
  const uint64_t bits = static_cast<uint16_t>(static_cast<int16_t>(value));
  setting_word(record_, setting).store(tag(changes_) | bits, std::memory_order_relaxed);
}

}  // namespace qv
