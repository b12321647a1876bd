// Settings kept between changes of the host's store: each is read once and read again only after the
// store changed, in the record the host keeps beside its store. Without such a record every use reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "abi/qvalea_abi.h"

namespace qv {

// The cached settings, one word of StoreRecord::settings each.
enum class CachedSetting : int32_t {
  kTracing = 0,        // whether OSENV.NYX_QVNR_DEBUG is present
  kSeverity = 1,       // the keyword value of OSENV.NYX_RNG_SEVERITY
  kThreshold = 2,      // the keyword value of OSENV.NYX_RNG_MESSAGES
  kDefaultMethod = 3,  // what OSENV.NYX_RNG_METHOD resolves to
};

// Values a setting's word can hold.
inline constexpr int32_t kCachedValueMin = -32768;
inline constexpr int32_t kCachedValueMax = 32767;

// The cached settings as the store stands when this is made: the host's store record (none when the
// host keeps none) and its change count. A value read later is kept with that count, so that a change
// made meanwhile leaves it uncached.
class StoreSettings {
 public:
  // A setting's word: its value in the low kValueBits bits and, above them, one more than the store's
  // change count when it was read; 0 is an empty word.
  static constexpr int kValueBits = 16;
  static constexpr uint64_t kValueMask = (uint64_t{1} << kValueBits) - 1;
  static constexpr uint64_t tag(uint64_t changes) { return (changes + 1) << kValueBits; }

  StoreSettings();

  // True, with value, when setting was kept at this change count. Inline: every message and every
  // stream tests a few.
  bool find(CachedSetting setting, int32_t& value) const {
    if (record_ == nullptr) return false;
    const uint64_t word = std::atomic_ref<uint64_t>(record_->settings[static_cast<int32_t>(setting)])
                              .load(std::memory_order_relaxed);
    if ((word & ~kValueMask) != tag(changes_)) return false;
    value = static_cast<int16_t>(static_cast<uint16_t>(word & kValueMask));
    return true;
  }
  // Keeps value (kCachedValueMin to kCachedValueMax) as what a read of setting found.
  void keep(CachedSetting setting, int32_t value) const;

  // The setting's value: kept, or read by read_setting() (an int32_t) and kept.
  template <class Read>
  int32_t value(CachedSetting setting, Read read_setting) const {
    int32_t found;
    if (find(setting, found)) return found;
    found = read_setting();
    keep(setting, found);
    return found;
  }

  // The store record these settings come from (null when the host keeps none) and its change count
  // then: together they tell whether anything derived from the store may still hold.
  const StoreRecord* record() const { return record_; }
  uint64_t changes() const { return changes_; }

 private:
  StoreRecord* record_;
  uint64_t changes_;
};

}  // namespace qv
