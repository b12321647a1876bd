// The steps of the message path before the report: severity remapping, display threshold and the
// note and error limits, all read from the host's store at every message.
#include "config/messages.h"

#include <string_view>

#include "config/config.h"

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

}  // namespace

bool rng_message_admit(int32_t& severity) {
  if (severity < QV_LEVEL_NOTE) {
    severity = config_lookup(kSeverityKey, key_length(kSeverityKey), severity, severity_keywords);
  }
  const int32_t threshold =
      config_lookup(kThresholdKey, key_length(kThresholdKey), kDefaultThreshold, threshold_keywords);
  if (severity < threshold) return false;

  if (severity <= QV_LEVEL_NOTE) {
    if (config_countdown(kNoteLimitKey, key_length(kNoteLimitKey), kInitialLimit) < 0) return false;
    severity = QV_LEVEL_NOTE;
    return true;
  }
  return config_countdown(kErrorLimitKey, key_length(kErrorLimitKey), kInitialLimit) >= 0;
}

}  // namespace qv
