// Reads of the host's name-value store: texts, doubles, countdown limits and keyword lookups, each with
// the common failure report and the optional trace (key OSENV.NYX_QVNR_DEBUG).
#pragma once

#include <cstdint>
#include <string_view>

#include "abi/qvalea_abi.h"

namespace qv {

// One keyword of a lookup table: upper-case UTF-16 text and the value it stands for.
struct Keyword {
  const char16_t* text;  // null ends a table
  int32_t length;
  int32_t value;
};

constexpr Keyword keyword(const char16_t* text, int32_t value) {
  return Keyword{text, static_cast<int32_t>(std::u16string_view(text).size()), value};
}
inline constexpr Keyword kEndOfKeywords{nullptr, 0, 0};

// Reads a text into buffer (capacity characters including the terminator, at least 2); returns the
// number of characters read. The buffer is always terminated.
int32_t config_get_text(const char16_t* name, int32_t length, char16_t* buffer, int32_t capacity);

// Returns the stored double, or default_value when there is none or it cannot be read.
double config_get_double(const char16_t* name, int32_t length, double default_value);

// Counts a message limit down by one and stores the new count; see the messages module.
int64_t config_countdown(const char16_t* name, int32_t length, int64_t initial);

// Maps the stored text (trailing blanks dropped, upper-cased) to the value of the first equal keyword
// of a table ended by a null text; default_value otherwise. An unmatched text is reported and erased.
int32_t config_lookup(const char16_t* name, int32_t length, int32_t default_value, const Keyword* keywords);

}  // namespace qv
