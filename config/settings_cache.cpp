// The settings cache in the host's store record. A word holds a value in its low 16 bits and, above
// them, one more than the store's change count when the value was read; 0 is an empty word. The count
// is read before the setting, and the host counts a change after making it, so a word never pairs a
// count with a value older than that count.
#include "config/settings_cache.h"

#include <atomic>

#include "core/host_context.h"

namespace qv {
namespace {

constexpr int kValueBits = 16;
constexpr uint64_t kValueMask = (uint64_t{1} << kValueBits) - 1;

StoreRecord* store_record() {
  HostContext* context = host_context;
  if (context == nullptr || context->name_value_get == nullptr) return nullptr;
  StoreRecord* record = nullptr;
  int64_t size = sizeof record;
  const uint32_t status = context->name_value_get(context, nullptr, 0, QV_TYPE_STORE_RECORD, &record, &size);
  if (status != QV_OK || size != sizeof record) return nullptr;
  return record;
}

uint64_t tag(uint64_t changes) {
  return (changes + 1) << kValueBits;
}

std::atomic_ref<uint64_t> setting_word(StoreRecord* record, CachedSetting setting) {
  return std::atomic_ref<uint64_t>(record->settings[static_cast<int32_t>(setting)]);
}

}  // namespace

StoreSettings::StoreSettings() : record_(store_record()), changes_(0) {
  if (record_ != nullptr)
    changes_ = std::atomic_ref<uint64_t>(record_->changes).load(std::memory_order_acquire);
}

bool StoreSettings::find(CachedSetting setting, int32_t& value) const {
  if (record_ == nullptr) return false;
  const uint64_t word = setting_word(record_, setting).load(std::memory_order_relaxed);
  if ((word & ~kValueMask) != tag(changes_)) return false;
  value = static_cast<int16_t>(static_cast<uint16_t>(word & kValueMask));
  return true;
}

void StoreSettings::keep(CachedSetting setting, int32_t value) const {
  if (record_ == nullptr || value < kCachedValueMin || value > kCachedValueMax) return;
  const uint64_t bits = static_cast<uint16_t>(static_cast<int16_t>(value));
  setting_word(record_, setting).store(tag(changes_) | bits, std::memory_order_relaxed);
}

}  // namespace qv
