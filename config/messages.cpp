// The steps of the message path before the report: severity remapping, display threshold and the
// note and error limits. The severity and the threshold are read once per change of the host's store
// (every time while tracing is on, so that each read shows in the trace); the limits at every message
// that passes the threshold, which counts it down.
#include "config/messages.h"

#include <string_view>

#include "config/config.h"
#include "config/settings_cache.h"
#include "config/store_access.h"

namespace qv {
namespace {

constexpr char16_t kSeverityKey[] = u"OSENV.NYX_RNG_SEVERITY";
constexpr char16_t kThresholdKey[] = u"OSENV.NYX_RNG_MESSAGES";
constexpr char16_t kNoteLimitKey[] = u"OSENV.NYX_RNG_NOTE_LIMIT";
constexpr char16_t kErrorLimitKey[] = u"OSENV.NYX_RNG_ERROR_LIMIT";

constexpr int32_t key_length(std::u16string_view key) {
  return static_cast<int32_t>(key.size());
}

constexpr int32_t kDefaultThreshold = QV_LEVEL_ERROR;
constexpr int64_t kInitialLimit = 100;
constexpr int32_t kNoKeyword = -1;  // no keyword value is negative

// The keyword value of key, default_value when the store holds no keyword there.
// While tracing is on, every read goes to the store and shows in the trace.
template <size_t Size>
int32_t keyword_setting(const StoreSettings& settings, bool tracing, CachedSetting setting,
                        const char16_t (&key)[Size], const Keyword* keywords, int32_t default_value) {
  constexpr int32_t length = static_cast<int32_t>(Size - 1);
  if (tracing) return config_lookup(key, length, default_value, keywords);
  const int32_t value =
      settings.value(setting, [&] { return config_lookup(key, length, kNoKeyword, keywords); });
  return value == kNoKeyword ? default_value : value;
}

}  // namespace

bool rng_message_passes_threshold(int32_t severity) {
  if (host_messages() == nullptr) return false;
  return rng_messages_pass_threshold(severity, severity, StoreSettings()).first;
}

ThresholdPasses rng_messages_pass_threshold(int32_t first, int32_t second, const StoreSettings& settings) {
  if (host_messages() == nullptr) return {false, false};
  if (tracing_on(settings)) return {true, true};  // the messages read their settings themselves, in the trace
  auto remapped = [&settings](int32_t severity) {
    if (severity >= QV_LEVEL_NOTE) return severity;
    return keyword_setting(settings, false, CachedSetting::kSeverity, kSeverityKey, severity_keywords,
                           severity);
  };
  const int32_t first_shown = remapped(first);
  const int32_t second_shown = second == first ? first_shown : remapped(second);
  const int32_t threshold = keyword_setting(settings, false, CachedSetting::kThreshold, kThresholdKey,
                                            threshold_keywords, kDefaultThreshold);
  return {first_shown >= threshold, second_shown >= threshold};
}

bool rng_message_admit(int32_t& severity) {
  const StoreSettings settings;
  const bool tracing = tracing_on(settings);  // the store's answer holds for this message's reads
  if (severity < QV_LEVEL_NOTE) {
    severity = keyword_setting(settings, tracing, CachedSetting::kSeverity, kSeverityKey, severity_keywords,
                               severity);
  }
  const int32_t threshold = keyword_setting(settings, tracing, CachedSetting::kThreshold, kThresholdKey,
                                            threshold_keywords, kDefaultThreshold);
  if (severity < threshold) return false;

  if (severity <= QV_LEVEL_NOTE) {
    if (config_countdown(kNoteLimitKey, key_length(kNoteLimitKey), kInitialLimit) < 0) return false;
    severity = QV_LEVEL_NOTE;
    return true;
  }
  return config_countdown(kErrorLimitKey, key_length(kErrorLimitKey), kInitialLimit) >= 0;
}

}  // namespace qv
