// What every engine shares: the common registration steps, describe and the state dumps.
#include <cmath>
#include <cstring>

#include "config/messages.h"
#include "core/host_context.h"
#include "core/missing_value.h"
#include "engines/conversions.h"
#include "engines/rng_method.h"

namespace qv {
namespace {

// Both capacities include the terminating zero, so a record keeps at most 15 characters of a name
// and 63 of a description; longer text is cut.
constexpr int32_t kNameCapacity = 16;
constexpr int32_t kDescriptionCapacity = 64;

// Length of text, at most limit characters.
size_t bounded_length(const char* text, size_t limit) {
  size_t length = 0;
  // The limit is tested before the character is read, so text without a terminator is never read
  // past limit; a null text has length 0.
  while (text != nullptr && length < limit && text[length] != '\0')
    ++length;
  return length;
}

// ---- Dumps ---------------------------------------------------------------------------------------

// Row formats by number of items (index 0: one item); the words are printed as 64-bit integers.
constexpr const char16_t* kRows64[4] = {
    u"   %3i: %16llx",
    u"   %3i: %16llx  %3i: %16llx",
    u"   %3i: %16llx  %3i: %16llx  %3i: %16llx",
    u"   %3i: %16llx  %3i: %16llx  %3i: %16llx  %3i: %16llx",
};
constexpr const char16_t* kRows32[4] = {
    u"   %3i: %8x",
    u"   %3i: %8x  %3i: %8x",
    u"   %3i: %8x  %3i: %8x  %3i: %8x",
    u"   %3i: %8x  %3i: %8x  %3i: %8x  %3i: %8x",
};
constexpr const char16_t* kTrailer = u"        Further elements omitted.";

// Prints words first .. first + items - 1 (1 to 4 items) as one row; every index and word travels as a
// 64-bit integer.
template <class Word>
void print_row(MessageService* messages, const char16_t* const (&rows)[4], const Word* words, int32_t first,
               int32_t items) {
  const auto index = [first](int32_t k) { return static_cast<int64_t>(first + k); };
  // Both word types are unsigned, so widening adds only zero bits and a 32-bit word prints with
  // its own value.
  const auto word = [words, first](int32_t k) { return static_cast<uint64_t>(words[first + k]); };
  // The format chosen here must take exactly the index and word pairs that the matching case below
  // passes: 3 items pick rows[2], which has three pairs.
  const char16_t* format = rows[items - 1];
  switch (items) {
    case 1:
      messages->print(messages, QV_LEVEL_PLAIN, format, 0, index(0), word(0));
      break;
    case 2:
      messages->print(messages, QV_LEVEL_PLAIN, format, 0, index(0), word(0), index(1), word(1));
      break;
    case 3:
      messages->print(messages, QV_LEVEL_PLAIN, format, 0, index(0), word(0), index(1), word(1), index(2),
                      word(2));
      break;
    default:
      messages->print(messages, QV_LEVEL_PLAIN, format, 0, index(0), word(0), index(1), word(1), index(2),
                      word(2), index(3), word(3));
      break;
  }
}

// Cuts count to limit, prints full rows of four and then one shorter row for what is left. A null
// words pointer counts as no words, so nothing is read through it.
template <class Word>
void dump_words(const Word* words, int32_t count, int32_t limit, const char16_t* const (&rows)[4]) {
  MessageService* messages = host_messages();
  if (messages == nullptr) return;
  // 64-bit, so that n - 3 cannot overflow for the most negative count.
  const int64_t n = words == nullptr ? 0 : (count < limit ? count : limit);
  int32_t i = 0;
  // With n = 7 the loop prints words 0 to 3 and stops at i = 4, since 4 < 4 fails; the test 4 < 5
  // below then prints words 4 to 6 as a row of three.
  for (; i < n - 3; i += 4)
    print_row(messages, rows, words, i, 4);
  if (i < n - 2) {
    print_row(messages, rows, words, i, 3);
  } else if (i < n - 1) {
    print_row(messages, rows, words, i, 2);
  } else if (i < n) {
    print_row(messages, rows, words, i, 1);
  }
  // The trailer appears when fewer words were printed than limit allows, also after a null pointer
  // or a count of 0; a count above limit is cut without it.
  if (n < limit) messages->print(messages, QV_LEVEL_PLAIN, kTrailer, 0);
}

}  // namespace

// Must run before an engine installs its own slots, because it clears the whole record and then
// sets defaults.
void begin_registration(RngMethod* method, const EngineRegistration& values) {
  // Later steps rely on these zeros: flags is only OR-ed into, and the description gets no
  // terminator of its own.
  std::memset(method, 0, sizeof *method);
  method->name_size = kNameCapacity;
  method->description_size = kDescriptionCapacity;
  method->flags |= values.flags;

  const size_t name_length = bounded_length(values.name, kNameCapacity - 1);
  std::memcpy(method->name, values.name, name_length);
  method->name[name_length] = '\0';
  // The wide name stops at its own end or at the narrow name's length, whichever comes first; a
  // null one leaves the field empty.
  for (size_t k = 0; k < name_length && values.wide_name != nullptr && values.wide_name[k] != 0; ++k) {
    method->wide_name[k] = values.wide_name[k];
  }
  method->wide_name[name_length] = 0;

  const size_t description_length = bounded_length(values.description, kDescriptionCapacity - 1);
  if (description_length > 0) std::memcpy(method->description, values.description, description_length);

  // This is the registration's uncut description, whereas note_registration sends the copy stored
  // in the record.
  const char* announced = description_length > 0 ? values.description : method->name;
  rng_message(1, QV_RNG_REGISTERED, announced);

  method->state_bytes = values.state_bytes;
  method->state_bits = values.state_bits;
  method->seed_bits = values.seed_bits;
  method->max_seed = values.max_seed;
  method->max_key = values.max_key;

  // These defaults keep the five key slots non-null; an engine that takes keys has to replace them
  // after this call.
  method->key32 = take_nothing<uint32_t>;
  method->key64 = take_nothing<uint64_t>;
  method->key_double = take_nothing<double>;
  method->key_offset32 = take_nothing<uint32_t>;
  method->key_offset64 = take_nothing<uint64_t>;
}

// Works from the filled record alone, so it needs no EngineRegistration; an empty description
// falls back to the name.
void note_registration(const RngMethod& method) {
  rng_message(1, QV_RNG_REGISTERED, method.description[0] != '\0' ? method.description : method.name);
}

int32_t describe_engine(const char* name, int32_t storage) {
  rng_message(1, QV_RNG_DESCRIBED, name, static_cast<int64_t>(storage));
  return storage;
}

// The row table has to match the word width, since dump_words does not check it.
void dump_words32(const uint32_t* words, int32_t count, int32_t limit) {
  dump_words(words, count, limit, kRows32);
}

void dump_words64(const uint64_t* words, int32_t count, int32_t limit) {
  dump_words(words, count, limit, kRows64);
}

}  // namespace qv
