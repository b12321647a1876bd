// Store reads of texts and doubles, with the common failure report and the trace lines they share
// with the countdown and the keyword lookup.
#include "config/store_access.h"

#include "config/config.h"
#include "config/settings_cache.h"

namespace qv {
namespace {

constexpr char16_t kTraceKey[] = u"OSENV.NYX_QVNR_DEBUG";
// Counts the characters without the terminator.
constexpr int32_t kTraceKeyLength = 20;

}  // namespace

// Tests the limit before reading a unit, so text without a NUL is not read past limit.
int32_t text_length(const char16_t* text, int32_t limit) {
  int32_t length = 0;
  while (length < limit && text[length] != 0)
    ++length;
  return length;
}

// A length of 0 or less asks for measuring. A null name yields a null text, on which the readers
// skip the store.
KeyName key_name(const char16_t* name, int32_t length) {
  if (name == nullptr) return {nullptr, 0};
  if (length < 1) length = text_length(name, INT32_MAX);
  return {name, length};
}

// Without a message service this returns before touching the cache. Otherwise presence is kept as
// 1 or 0, and the host is asked again only once its change count differs, or each time when it
// keeps no record.
bool tracing_on(const StoreSettings& settings) {
  HostContext* context = host_context;
  if (context == nullptr || context->messages == nullptr) return false;
  return settings.value(CachedSetting::kTracing, [context] {
    return context->name_present(context, kTraceKey, kTraceKeyLength) != 0 ? 1 : 0;
  }) != 0;
}

// Fetches the store record anew on each call; code making several tests can pass one StoreSettings
// instead.
bool tracing_on() {
  return tracing_on(StoreSettings());
}

void report_status(uint32_t status) {
  MessageService* messages = host_messages();
  if (messages != nullptr) messages->report(messages, QV_LEVEL_ERROR, status);
}

void report_store_failure(const char16_t* service, const KeyName& key, const char* tag, uint32_t status) {
  MessageService* messages = host_messages();
  if (messages == nullptr) return;
  // The "%.*S" conversion takes two arguments, the length and then the text; shown() supplies an
  // empty text for a null key.
  const uint32_t printed = messages->print(messages, QV_LEVEL_ERROR, u"%s failed for %.*S in %hs", 0, service,
                                           key.length, key.shown(), tag);
  messages->report(messages, QV_LEVEL_ERROR, status);
  // A failed print is reported last, so the store's own status is still shown before it.
  if (printed != 0) messages->report(messages, QV_LEVEL_ERROR, printed);
}

void report_get_failure(const KeyName& key, const char* tag, uint32_t status) {
  report_store_failure(u"qvNameValueGet", key, tag, status);
}

void report_set_failure(const KeyName& key, const char* tag, uint32_t status) {
  report_store_failure(u"qvNameValueSet", key, tag, status);
}

int32_t read_text(const KeyName& key, char16_t* buffer, int32_t capacity) {
  buffer[0] = 0;
  int32_t length = 0;
  HostContext* context = host_context;
  if (key.text != nullptr && context != nullptr) {
    // The store counts bytes, not characters: a capacity of 100 asks for at most 198 and keeps two
    // bytes for the terminator.
    const int64_t asked = 2 * static_cast<int64_t>(capacity) - 2;
    int64_t size = asked;
    const uint32_t status =
        context->name_value_get(context, key.text, key.length, QV_TYPE_TEXT, buffer, &size);
    if (status == QV_OK) {
      // Whatever size the store claims, the text ends inside the buffer.
      const int64_t stored = size < 0 ? 0 : (size > asked ? asked : size);
      // An odd byte count loses its half unit: 7 bytes give 3 units.
      const int32_t units = static_cast<int32_t>(stored / 2);
      buffer[units] = 0;
      // Measured again because the stored text may hold a NUL earlier than its size says.
      length = text_length(buffer, units);
    } else {
      // The failed call may have left part of a text behind. A key without a value is an ordinary
      // result and is not reported.
      buffer[0] = 0;
      if (status != QV_HOST_NO_VALUE) report_get_failure(key, "qvnrtget", status);
    }
  }
  trace(u"%hs(%.*S)='%s'", "qvnrtget", key.length, key.shown(), static_cast<const char16_t*>(buffer));
  return length;
}

int32_t config_get_text(const char16_t* name, int32_t length, char16_t* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity < 1) return 0;
  // One character holds only the terminator, so the answer is an empty text, with no store read
  // and no trace line.
  if (capacity < 2) {
    buffer[0] = 0;
    return 0;
  }
  return read_text(key_name(name, length), buffer, capacity);
}

double config_get_double(const char16_t* name, int32_t length, double default_value) {
  const KeyName key = key_name(name, length);
  double value = default_value;
  HostContext* context = host_context;
  if (key.text != nullptr && context != nullptr) {
    int64_t size = sizeof(value);
    const uint32_t status =
        context->name_value_get(context, key.text, key.length, QV_TYPE_DOUBLE, &value, &size);
    if (status != QV_OK) {
      // Undoes whatever the failed call may have written into value, so that the caller gets its
      // default.
      value = default_value;
      if (status != QV_HOST_NO_VALUE) report_get_failure(key, "qvnrdget", status);
    }
  }
  // Shows the value being returned, so a missing key traces the default.
  trace(u"%hs(%.*S)=%20g", "qvnrdget", key.length, key.shown(), value);
  return value;
}

}  // namespace qv
