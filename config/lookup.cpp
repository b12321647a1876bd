// Keyword lookup: the stored text, trailing blanks dropped and upper-cased, against a keyword table.
#include "config/config.h"
#include "config/store_access.h"

namespace qv {
namespace {

constexpr uint32_t kUnknownKeyword = QV_RNG_UNKNOWN_KEYWORD;

int32_t drop_trailing_blanks(const char16_t* text, int32_t length) {
  while (length > 0 && text[length - 1] == u' ')
    --length;
  return length;
}

// ASCII letters are converted here without asking the host; other units go to its case mapping if
// it has one, else to simple_upper.
char16_t upper_case(HostContext* context, char16_t unit) {
  if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - (u'a' - u'A'));
  if (context->map_case != nullptr) return context->map_case(context, unit, 1);
  return simple_upper(unit);
}

// Compares exactly, unit by unit; case is ignored only because config_lookup upper-cases the
// stored text first, so table keywords must be upper case.
bool same_text(const char16_t* a, int32_t a_length, const char16_t* b, int32_t b_length) {
  if (a_length != b_length) return false;
  for (int32_t i = 0; i < a_length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// An entry without a positive length is measured up to its terminator, so tables may leave the
// length at 0.
int32_t keyword_length(const Keyword& entry) {
  return entry.length > 0 ? entry.length : text_length(entry.text, INT32_MAX);
}

// The first keyword equal to text, each comparison traced; null when none is.
const Keyword* match_keyword(const KeyName& key, const char16_t* text, int32_t length,
                             const Keyword* keywords) {
  for (const Keyword* candidate = keywords; candidate != nullptr && candidate->text != nullptr; ++candidate) {
    const int32_t candidate_length = keyword_length(*candidate);
    const bool equal = same_text(text, length, candidate->text, candidate_length);
    // Both texts are traced with explicit lengths because trimming shortens the stored text
    // without moving its terminator.
    trace(equal ? u"%hs(%.*S) '%.*S' == '%.*S' %i" : u"%hs(%.*S) '%.*S' != '%.*S' %i", "qvnrlook", key.length,
          key.text, length, text, candidate_length, candidate->text, candidate->value);
    if (equal) return candidate;
  }
  return nullptr;
}

// Complains once about a value that is no keyword: reports it and erases it from the store.
void reject_value(HostContext* context, const KeyName& key, const char16_t* text, int32_t length) {
  MessageService* messages = host_messages();
  if (messages == nullptr) return;
  const uint32_t reported =
      messages->report(messages, QV_LEVEL_ERROR, kUnknownKeyword, length, text, key.length, key.text);
  // Storing a text of size 0 is what limits the complaint to one: a later lookup that reads length
  // 0 takes the default and skips matching.
  const uint32_t status =
      context->name_value_set(context, key.text, key.length, 1, QV_TYPE_TEXT, u"", 0, 0, 0);
  if (status != QV_OK && status != QV_HOST_NO_VALUE) {
    report_set_failure(key, "qvnrtset", status);
    report_status(status);
  }
  // A failed report is itself reported only after the erasure, so it cannot keep the bad value in
  // the store.
  if (reported != 0) report_status(reported);
}

}  // namespace

// "warn  " is trimmed to 4 characters, becomes "WARN" and yields 3 from severity_keywords. A
// missing, empty or all-blank text gives default_value with no complaint, since only a positive
// length reaches the matching.
int32_t config_lookup(const char16_t* name, int32_t length, int32_t default_value, const Keyword* keywords) {
  const KeyName key = key_name(name, length);
  HostContext* context = host_context;
  char16_t text[kTextBufferChars];
  int32_t value_length = read_text(key, text, kTextBufferChars);
  value_length = drop_trailing_blanks(text, value_length);

  int32_t result = default_value;
  if (key.text != nullptr && context != nullptr && value_length > 0) {
    for (int32_t i = 0; i < value_length; ++i)
      text[i] = upper_case(context, text[i]);
    if (const Keyword* match = match_keyword(key, text, value_length, keywords)) {
      result = match->value;
    } else {
      reject_value(context, key, text, value_length);
    }
  }
  trace(u"%hs(%.*S)=%i '%.*S'", "qvnrlook", key.length, key.shown(), result, value_length,
        static_cast<const char16_t*>(text));
  return result;
}

}  // namespace qv
