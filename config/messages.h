// rng_message: the one path by which the library shows its status codes, with severity remapping
// (OSENV.NYX_RNG_SEVERITY), display threshold (OSENV.NYX_RNG_MESSAGES) and the note and error
// limits (OSENV.NYX_RNG_NOTE_LIMIT, OSENV.NYX_RNG_ERROR_LIMIT).
#pragma once

#include <cstdint>
#include <type_traits>

#include "abi/qvalea_abi.h"
#include "config/config.h"
#include "config/settings_cache.h"
#include "core/host_context.h"

namespace qv {

// Values of OSENV.NYX_RNG_SEVERITY: the severity that messages raised below note level take.
inline constexpr Keyword severity_keywords[] = {
    keyword(u"ERROR", 4),    keyword(u"ERRORS", 4), keyword(u"WARN", 3),  keyword(u"WARNING", 3),
    keyword(u"WARNINGS", 3), keyword(u"NOTE", 2),   keyword(u"NOTES", 2), keyword(u"YES", 2),
    keyword(u"INFO", 1),     keyword(u"ALL", 0),    kEndOfKeywords,
};

// Values of OSENV.NYX_RNG_MESSAGES: the lowest severity shown.
inline constexpr Keyword threshold_keywords[] = {
    keyword(u"NO", 9),    keyword(u"NONE", 9),    keyword(u"ERROR", 4),    keyword(u"ERRORS", 4),
    keyword(u"WARN", 3),  keyword(u"WARNING", 3), keyword(u"WARNINGS", 3), keyword(u"NOTE", 2),
    keyword(u"NOTES", 2), keyword(u"YES", 2),     keyword(u"INFO", 1),     keyword(u"ALL", 0),
    kEndOfKeywords,
};

// Steps before the report: remaps the severity, applies the threshold and counts the limit. Returns
// false when the message is to be dropped; severity then holds the severity to report with.
bool rng_message_admit(int32_t& severity);
// Whether a message of severity could be shown: false when there is no message service or the
// (remapped) severity is below the threshold, true otherwise and always while tracing is on. The limits
// are not counted. Lets a caller with several messages of that severity skip them at one test.
bool rng_message_passes_threshold(int32_t severity);
// The same test for two severities against settings already taken from the store, each setting read
// once: whether each could be shown.
struct ThresholdPasses {
  bool first;
  bool second;
};
ThresholdPasses rng_messages_pass_threshold(int32_t first, int32_t second, const StoreSettings& settings);

// The argument types that may travel to the host's C-variadic report: they must match the
// catalogue text's conversions (double %g, 64-bit %lli/%llu/%llx, 32-bit %i/%x, UTF-16 or 8-bit text).
template <class T>
inline constexpr bool is_message_argument =
    std::is_same_v<T, double> || std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t> ||
    std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, const char16_t*> ||
    std::is_same_v<T, char16_t*> || std::is_same_v<T, const char*> || std::is_same_v<T, char*>;

// Shows code at severity with the arguments passed through unchanged; returns 0 when the message was
// dropped or shown, else the failing status of the host's report (which is itself reported once).
template <class... Args>
uint32_t rng_message(int32_t severity, uint32_t code, Args... args) {
  static_assert((is_message_argument<Args> && ...), "argument type has no catalogue conversion");
  MessageService* messages = host_messages();
  if (messages == nullptr) return 0;
  if (!rng_message_admit(severity)) return 0;
  const uint32_t status = messages->report(messages, severity, code, args...);
  if (status != 0) messages->report(messages, QV_LEVEL_ERROR, status);
  return status;
}

}  // namespace qv
