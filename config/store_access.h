// Shared pieces of configuration access: name measuring, the common failure report, trace lines,
// the text read, and the text rules of counts and keywords.
#pragma once

#include <cstdint>

#include "abi/qvalea_abi.h"
#include "core/host_context.h"

namespace qv {

// Local text buffers: 99 characters and a terminator.
inline constexpr int32_t kTextBufferChars = 100;

// A key name with its measured length; an absent name is an empty text so that trace lines can
// show it.
struct KeyName {
  const char16_t* text;  // null: no key
  int32_t length;
  const char16_t* shown() const { return text != nullptr ? text : u""; }
};

// Measures a NUL-terminated name when length is below 1.
KeyName key_name(const char16_t* name, int32_t length);
int32_t text_length(const char16_t* text, int32_t limit);

class StoreSettings;

// True when OSENV.NYX_QVNR_DEBUG is present and there is a message service to print to; the second
// form takes the key's presence from settings already fetched.
bool tracing_on();
bool tracing_on(const StoreSettings& settings);

// Prints one trace line at level 1; the argument list ends with an extra 0.
template <class... Args>
void trace(const char16_t* format, Args... args) {
  if (!tracing_on()) return;
  MessageService* messages = host_messages();
  messages->print(messages, QV_LEVEL_TRACE, format, 0, args..., 0);
}

// Reports a failed store access with severity 4: the service's name, the key and the trace tag,
// then the store's status.
void report_store_failure(const char16_t* service, const KeyName& key, const char* tag, uint32_t status);
void report_get_failure(const KeyName& key, const char* tag, uint32_t status);
void report_set_failure(const KeyName& key, const char* tag, uint32_t status);

// Reports status with severity 4 when there is a message service.
void report_status(uint32_t status);

// Reads the key's text into buffer (capacity characters with the terminator, at least 2), traces it,
// and returns its length. The buffer is terminated whatever the store answers.
int32_t read_text(const KeyName& key, char16_t* buffer, int32_t capacity);

// The text rule of stored counts: blanks, an optional sign, digits, optionally "." and zeros, blanks.
// Values above 2^53 become 2^53 when positive and are rejected when negative, as is -2^53 itself.
bool parse_count_text(const char16_t* text, int32_t length, int64_t& value);

// Simple upper case of one code unit from the module's own table (Latin, Greek, Cyrillic, Armenian,
// Georgian, Latin Extended Additional, Greek Extended, Roman numerals, circled and fullwidth letters).
char16_t simple_upper(char16_t unit);

}  // namespace qv
