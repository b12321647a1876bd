// Placeholder until configuration access exists; removed by the real sources.
#include "config/config.h"
#include "config/messages.h"

namespace qv {
int32_t config_get_text(const char16_t*, int32_t, char16_t* buffer, int32_t) {
  buffer[0] = 0;
  return 0;
}
double config_get_double(const char16_t*, int32_t, double default_value) { return default_value; }
int64_t config_countdown(const char16_t*, int32_t, int64_t initial) { return initial; }
int32_t config_lookup(const char16_t*, int32_t, int32_t default_value, const Keyword*) { return default_value; }
bool rng_message_admit(int32_t& severity) { return severity >= 4; }
}  // namespace qv
