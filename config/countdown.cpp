// Countdown limits kept in the host's store: read (as an integer, or as text when the store holds
// one), count down by one, store back (as text when the store refuses integers).
#include <cstdint>

#include "config/config.h"
#include "config/store_access.h"

namespace qv {
namespace {

constexpr uint32_t kBadCountText = QV_RNG_BAD_COUNT;
constexpr uint32_t kLimitUsedUp = QV_RNG_LIMIT_USED_UP;
constexpr int64_t kUnreadable = -666;
// Stands in for a count that could not be read. It is counted down in the same call, so 99 is what
// gets stored.
constexpr int64_t kRestartValue = 100;
// Up to this bound a double holds every integer exactly, which parse_count_text needs because it
// accumulates digits in a double.
constexpr double kLargestCount = 9007199254740992.0;  // 2^53
constexpr int64_t kLargestCountInteger = 9007199254740992;
// An int64 takes at most 20 characters with its sign, which leaves room for the terminator.
constexpr int32_t kCountTextChars = 24;

// These statuses make the callers try again with text instead of ending in a failure report.
bool is_other_type(uint32_t status) {
  return status == QV_HOST_OTHER_TYPE || status == QV_HOST_OTHER_TYPE_TEXT;
}
// A missing value is an ordinary outcome and goes unreported.
bool is_failure(uint32_t status) {
  return status != QV_OK && status != QV_HOST_NO_VALUE;
}

// The stored count when it is held as text; kUnreadable when the text is empty or no count.
int64_t read_count_text(const KeyName& key, uint32_t integer_status) {
  char16_t text[kTextBufferChars];
  const int32_t length = read_text(key, text, kTextBufferChars);
  if (tracing_on()) report_status(integer_status);
  if (length == 0) {
    report_get_failure(key, "qvnrlget", integer_status);
    return kUnreadable;
  }
  int64_t value = 0;
  if (parse_count_text(text, length, value)) return value;
  if (MessageService* messages = host_messages()) {
    messages->report(messages, QV_LEVEL_ERROR, kBadCountText, length, static_cast<const char16_t*>(text),
                     key.length, key.text, -kLargestCountInteger, kLargestCountInteger);
  }
  return kUnreadable;
}

// A missing value leaves the kUnreadable set at the start, without a failure report; the caller
// then restarts the count.
int64_t read_count(HostContext* context, const KeyName& key) {
  int64_t value = kUnreadable;
  int64_t size = sizeof(value);
  const uint32_t status =
      context->name_value_get(context, key.text, key.length, QV_TYPE_INTEGER, &value, &size);
  if (is_other_type(status)) {
    value = read_count_text(key, status);
  } else if (is_failure(status)) {
    report_get_failure(key, "qvnrlget", status);
  }
  trace(u"%hs(%.*S)=%lli", "qvnrlget", key.length, key.text, value);
  return value;
}

// Decimal text of a count, by the host's formatter when it has one that works.
int32_t format_count(int64_t count, char16_t (&text)[kCountTextChars]) {
  if (MessageService* messages = host_messages()) {
    int64_t written = 0;
    const uint32_t status = messages->format(messages, u"%lli", 0, text, kCountTextChars, &written, count);
    // The result is accepted only if the terminator still fits behind it; otherwise the digits are
    // produced by hand below.
    if (status == QV_OK && written > 0 && written < kCountTextChars) {
      text[written] = 0;
      return static_cast<int32_t>(written);
    }
  }
  char16_t digits[kCountTextChars];
  int32_t digit_count = 0;
  // Negating as unsigned also covers the lowest int64, whose magnitude does not fit the signed
  // type.
  uint64_t magnitude = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  // Digits come out lowest first, so 57 is collected as 7, 5 and reversed below. Testing at the
  // end gives zero its one digit.
  do {
    digits[digit_count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int32_t length = 0;
  if (count < 0) text[length++] = u'-';
  while (digit_count > 0)
    text[length++] = digits[--digit_count];
  text[length] = 0;
  return length;
}

void store_count(HostContext* context, const KeyName& key, int64_t count) {
  trace(u"%hs(%.*S)=%lli", "qvnrlset", key.length, key.text, count);
  uint32_t status =
      context->name_value_set(context, key.text, key.length, 1, QV_TYPE_INTEGER, &count, sizeof(count), 0, 0);
  if (is_other_type(status)) {
    char16_t text[kCountTextChars];
    const int32_t length = format_count(count, text);
    if (tracing_on()) report_status(status);
    trace(u"%hs(%.*S)='%.*S'", "qvnrlset", key.length, key.text, length, static_cast<const char16_t*>(text));
    // The size is in bytes, two per UTF-16 unit, and leaves out the terminator.
    status = context->name_value_set(context, key.text, key.length, 1, QV_TYPE_TEXT, text,
                                     2 * int64_t{length}, 0, 0);
  }
  if (is_failure(status)) {
    report_set_failure(key, "qvnrlset", status);
    report_status(status);
  }
}

// The count after one more use of a limit that held value.
int64_t next_count(const KeyName& key, int64_t value) {
  if (value <= 0) return -1;  // used up before, or a negative count: stays used up
  const int64_t count = value - 1;
  if (count == 0) {
    if (MessageService* messages = host_messages())
      messages->report(messages, QV_LEVEL_NOTE, kLimitUsedUp, key.length, key.text);
  }
  return count;
}

}  // namespace

// Accepts blanks, an optional sign, digits, an optional point followed by zeros only, and trailing
// blanks. " +12.00 " gives 12, while "12.5", "- 5" and a text without digits are refused. On
// false, value is left untouched.
bool parse_count_text(const char16_t* text, int32_t length, int64_t& value) {
  int32_t at = 0;
  while (at < length && text[at] == u' ')
    ++at;
  bool negative = false;
  if (at < length && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  if (at >= length || text[at] < u'0' || text[at] > u'9') return false;

  double magnitude = 0;
  for (; at < length && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    magnitude = magnitude * 10 + (text[at] - u'0');
    if (magnitude > kLargestCount) {
      // Only positive counts saturate; a negative one beyond the range is refused.
      if (negative) return false;
      value = kLargestCountInteger;  // saturates; the rest of the text does not matter
      return true;
    }
  }
  if (at < length && text[at] == u'.') {
    ++at;
    while (at < length && text[at] == u'0')
      ++at;
  }
  while (at < length && text[at] == u' ')
    ++at;
  if (at != length) return false;

  const int64_t result = static_cast<int64_t>(negative ? -magnitude : magnitude);
  // -9007199254740993 rounds to -2^53 in the double and so passes the check in the loop; it is
  // refused here together with -2^53 itself.
  if (result == -kLargestCountInteger) return false;
  value = result;
  return true;
}

// The first call for an absent name stores and returns initial uncounted; later calls count down.
// An initial of 3 thus gives 3, 2, 1, 0, then -1 from there on, and rng_message_admit drops
// messages only below zero. Without a key or a host context nothing is stored, and each call
// returns initial.
int64_t config_countdown(const char16_t* name, int32_t length, int64_t initial) {
  const KeyName key = key_name(name, length);
  HostContext* context = host_context;
  if (key.text == nullptr || context == nullptr) {
    trace(u"%hs(%.*S)=%lli", "qvnrlimit", key.length, key.shown(), initial);
    return initial;
  }

  int64_t count = initial;
  if (context->name_present(context, key.text, key.length) != 0) {
    int64_t value = read_count(context, key);
    // The explanation is printed only while tracing, but the restart happens either way, so an
    // unreadable entry is overwritten with a usable count.
    if (value == kUnreadable) {
      if (MessageService* messages = host_messages(); messages != nullptr && tracing_on()) {
        messages->print(messages, QV_LEVEL_ERROR,
                        u"qvNameValueGet failed for %.*S in %hs. The existing value may not be a QVChar "
                        u"string or NYXLONG.",
                        0, key.length, key.text, "qvnrlimit", 0);
      }
      value = kRestartValue;
    }
    count = next_count(key, value);
  }
  store_count(context, key, count);
  trace(u"%hs(%.*S)=%lli", "qvnrlimit", key.length, key.text, count);
  return count;
}

}  // namespace qv
