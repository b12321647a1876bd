// The argument check of the permutation routines, its message gate (at most five argument messages per
// call context with a lock) and the routines' own message output.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "core/host_context.h"
#include "perm/perm_internal.h"

namespace qv {
namespace {

constexpr uint8_t kModeEntries = 'x';
constexpr uint64_t kLimitsBytes = sizeof(MessageLimits);

bool limits_valid(const MessageLimits* limits) {
  return limits != nullptr && limits->guard == QV_LIMITS_GUARD;
}

// The context's record is read without the lock (a context validated before needs no check), while
// another call may be publishing it under the lock: the pointer travels with acquire/release order, so
// a reader that sees it also sees the record's initialised words.
MessageLimits* published_limits(CallContext* context) {
  return std::atomic_ref<MessageLimits*>(context->limits).load(std::memory_order_acquire);
}
void publish_limits(CallContext* context, MessageLimits* limits) {
  std::atomic_ref<MessageLimits*>(context->limits).store(limits, std::memory_order_release);
}

// The context's record, created zero-filled from its pool when it has none; must run under the lock.
// Returns null when the allocation fails.
MessageLimits* limits_under_lock(ArgumentBlock* arguments, CallContext* context) {
  MessageLimits* current = published_limits(context);
  if (limits_valid(current)) return current;
  Pool* pool = context->pool;
  if (pool == nullptr) return nullptr;
  auto* limits = static_cast<MessageLimits*>(pool->allocate(pool, kLimitsBytes, QV_ZERO_FILL));
  if (limits == nullptr) return nullptr;
  limits->guard = QV_LIMITS_GUARD;
  limits->shown_limit = kPermMessageLimit;
  limits->unused[0] = kPermMessageLimit;
  limits->unused[1] = kPermMessageLimit;
  limits->remaining = kPermMessageLimit;
  publish_limits(context, limits);
  arguments->limits = limits;
  return limits;
}

bool has_lock(const CallContext* context) {
  return context != nullptr && context->lock != nullptr;
}
bool acquire(CallContext* context) {
  return context->lock->acquire(context->lock, 1, 1) == 0;
}
void release(CallContext* context) {
  context->lock->release(context->lock);
}

// Shows an argument message unless the call context's budget is used up; the notice comes just before
// the last one. Without a lock nothing is counted.
template <class... Args>
void gated_message(ArgumentBlock* arguments, CallContext* context, const char* name, uint32_t code,
                   Args... args) {
  if (!has_lock(context) || !acquire(context)) {
    perm_message(arguments, code, args...);
    return;
  }
  MessageLimits* limits = limits_under_lock(arguments, context);
  if (limits == nullptr) {
    perm_message(arguments, code, args...);
  } else {
    const int32_t remaining = limits->remaining > INT32_MIN ? --limits->remaining : limits->remaining;
    if (remaining == 0) perm_limit_message(arguments, static_cast<int32_t>(limits->shown_limit), name);
    if (remaining >= 0) perm_message(arguments, code, args...);
  }
  release(context);
}

uint8_t type_of(const ArgumentEntry& entry) {
  return entry.type & QV_ARG_TYPE_MASK;
}

// One numeric type, fixed-length or varying-length character; 0 and every other combination are not.
bool is_permutable(uint8_t type) {
  return type == QV_ARG_NUMERIC || type == QV_ARG_NUMERIC_B || type == QV_ARG_NUMERIC_C ||
         type == QV_ARG_FIXED_CHAR || type == QV_ARG_VARYING_CHAR;
}

// The host's unusable bit, or an entry without a value: nothing can be read from it.
bool is_unusable(const ArgumentEntry& entry) {
  return (entry.type & QV_ARG_UNUSABLE) != 0 || entry.value == nullptr;
}

const CharValue& char_value(const ArgumentEntry& entry) {
  return *static_cast<const CharValue*>(entry.value);
}

struct Check {
  ArgumentBlock* arguments;
  CallContext* context;
  const char* name;
  uint32_t result = 0;

  template <class... Args>
  void reject(int32_t position, uint32_t code, Args... args) {
    gated_message(arguments, context, name, code, args...);
    mark_argument(arguments, position - 1);
    result = QV_ROUTINE_REJECTED;
  }
  const ArgumentEntry& entry(int32_t position) const { return arguments->entries[position - 1]; }
};

void check_fixed_lengths(Check& check, int32_t first, int32_t last) {
  const CharValue& head = char_value(check.entry(first));
  for (int32_t k = first + 1; k <= last; ++k) {
    const CharValue& value = char_value(check.entry(k));
    if (value.length != head.length)
      check.reject(k, QV_PERM_LENGTH_DIFFERS, check.name, first, head.length, k, value.length);
    if (value.kind != head.kind)
      check.reject(k, QV_PERM_KIND_DIFFERS, check.name, first, head.kind, k, value.kind);
  }
}

// A length in the value's unit as bytes; false when it does not fit a signed 64-bit byte count.
bool length_bytes(uint64_t length, LengthUnit unit, uint64_t& bytes) {
  const auto per_unit = static_cast<uint64_t>(unit);
  if (length > static_cast<uint64_t>(INT64_MAX) / per_unit) return false;
  bytes = length * per_unit;
  return true;
}

// A character descriptor that contradicts itself: a current length beyond its greatest length (or, for
// varying values, beyond its allocated block), or a length without characters to point at.
bool contradicts_itself(const CharValue& value, LengthUnit unit, bool varying) {
  uint64_t bytes = 0;
  if (!length_bytes(value.length, unit, bytes) || bytes > value.greatest_bytes) return true;
  if (varying) {
    uint64_t allocated = 0;
    if (!length_bytes(value.allocated, unit, allocated) || value.length > value.allocated) return true;
    return allocated > 0 && value.chars == nullptr;
  }
  return bytes > 0 && value.chars == nullptr;
}

void check_descriptors(Check& check, int32_t first, int32_t last, LengthUnit unit, bool varying) {
  for (int32_t k = first; k <= last; ++k) {
    if (contradicts_itself(char_value(check.entry(k)), unit, varying))
      check.reject(k, QV_PERM_ARGUMENT_UNUSABLE, check.name, k);
  }
}

struct HeldBlock {
  uintptr_t start;
  uint64_t bytes;
  int32_t position;
};

// Varying values whose character blocks overlap: an exchange that grows one of them would free
// characters the other still uses. The blocks are sorted by address in a scratch array from the
// context's pool; without a pool the check is left to the exchanges, which refuse such a pair. When the
// array cannot be allocated the call ends with 0x8001d811 before anything is exchanged.
void check_shared_blocks(Check& check, int32_t first, int32_t last, LengthUnit unit) {
  Pool* pool = check.context != nullptr ? check.context->pool : nullptr;
  const auto count = static_cast<uint64_t>(last - first + 1);
  if (pool == nullptr || count < 2 || check.result != 0) return;
  auto* blocks = static_cast<HeldBlock*>(pool->allocate(pool, count * sizeof(HeldBlock), 0));
  if (blocks == nullptr) {
    check.result = QV_ROUTINE_NO_MEMORY;
    return;
  }
  uint64_t held = 0;
  for (int32_t k = first; k <= last; ++k) {
    const CharValue& value = char_value(check.entry(k));
    uint64_t bytes = 0;
    if (value.chars == nullptr || !length_bytes(value.allocated, unit, bytes)) continue;
    blocks[held++] = {reinterpret_cast<uintptr_t>(value.chars), bytes, k};
  }
  std::sort(blocks, blocks + held, [](const HeldBlock& x, const HeldBlock& y) { return x.start < y.start; });
  uint64_t reach = 0;  // index of the block that reaches furthest so far
  for (uint64_t i = 1; i < held; ++i) {
    const HeldBlock& before = blocks[reach];
    const HeldBlock& block = blocks[i];
    if (block.start == before.start || block.start - before.start < before.bytes) {
      check.reject(block.position, QV_PERM_ARGUMENT_UNUSABLE, check.name, block.position);
      check.arguments->entries[before.position - 1].mark = 1;
    }
    if (block.start + block.bytes > before.start + before.bytes) reach = i;
  }
  pool->free(pool, blocks);
}

// Every varying value, the first included, must have room for the longest current value; lengths are
// compared in bytes, as the greatest lengths are stored.
void check_varying_room(Check& check, int32_t first, int32_t last, LengthUnit unit) {
  uint64_t longest = 0;
  int32_t longest_at = first;
  for (int32_t k = first; k <= last; ++k) {
    uint64_t bytes = 0;
    if (!length_bytes(char_value(check.entry(k)).length, unit, bytes)) continue;  // reported already
    if (bytes > longest) {
      longest = bytes;
      longest_at = k;
    }
  }
  for (int32_t k = first; k <= last; ++k) {
    const uint64_t greatest = char_value(check.entry(k)).greatest_bytes;
    if (greatest < longest)
      check.reject(k, QV_PERM_CANNOT_HOLD_LONGEST, check.name, longest_at, longest, k, greatest);
  }
}

// The classes that exchange with one another: the three numeric types are one.
int class_of(const ArgumentEntry& entry) {
  if (is_unusable(entry)) return 0;
  switch (type_of(entry)) {
    case QV_ARG_NUMERIC:
    case QV_ARG_NUMERIC_B:
    case QV_ARG_NUMERIC_C:
      return 1;
    case QV_ARG_FIXED_CHAR:
      return 2;
    case QV_ARG_VARYING_CHAR:
      return 3;
    default:
      return 0;
  }
}

// The reason a pair of the same character class was refused, reported for one of the two values.
void report_refused_characters(Check& check, LengthUnit unit, int32_t a, int32_t b, bool varying) {
  const CharValue& first = char_value(check.entry(a));
  const CharValue& second = char_value(check.entry(b));
  if (contradicts_itself(first, unit, varying))
    return check.reject(a, QV_PERM_ARGUMENT_UNUSABLE, check.name, a);
  if (contradicts_itself(second, unit, varying))
    return check.reject(b, QV_PERM_ARGUMENT_UNUSABLE, check.name, b);
  if (!varying) return check.reject(b, QV_PERM_LENGTH_DIFFERS, check.name, a, first.length, b, second.length);
  uint64_t first_bytes = 0;
  uint64_t second_bytes = 0;
  length_bytes(first.length, unit, first_bytes);
  length_bytes(second.length, unit, second_bytes);
  if (first_bytes > second.greatest_bytes)
    return check.reject(b, QV_PERM_CANNOT_HOLD_LONGEST, check.name, a, first_bytes, b, second.greatest_bytes);
  if (second_bytes > first.greatest_bytes)
    return check.reject(a, QV_PERM_CANNOT_HOLD_LONGEST, check.name, b, second_bytes, a, first.greatest_bytes);
  // Otherwise one of the two would have had to give up a block that another value shares.
  check.reject(a, QV_PERM_ARGUMENT_UNUSABLE, check.name, a);
}

}  // namespace

void report_refused_exchange(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, int32_t a,
                             int32_t b, const char* routine_name) {
  Check check{arguments, context, routine_name};
  const int32_t first = a + 1;
  const int32_t second = b + 1;
  const int first_class = class_of(check.entry(first));
  const int second_class = class_of(check.entry(second));
  if (first_class == 0) return check.reject(first, QV_PERM_ARGUMENT_UNUSABLE, routine_name, first);
  if (second_class == 0) return check.reject(second, QV_PERM_ARGUMENT_UNUSABLE, routine_name, second);
  if (first_class != second_class)
    return check.reject(second, QV_PERM_TYPE_DIFFERS, routine_name, first, second);
  if (first_class >= 2) report_refused_characters(check, unit, first, second, first_class == 3);
}

MessageService* perm_message_service(const ArgumentBlock* arguments) {
  if (arguments != nullptr && arguments->reb != nullptr && arguments->reb->messages != nullptr)
    return arguments->reb->messages;
  return host_messages();
}

uint32_t print_composed(MessageService* messages, int32_t default_level, const char16_t* text, int64_t length,
                        uint32_t compose_status) {
  if (compose_status != 0) messages->report(messages, QV_LEVEL_ERROR, compose_status);
  if (length < 0) length = 0;
  if (length > kComposeCapacity) length = kComposeCapacity;
  int32_t level = default_level;
  if (length >= 3 && text[0] == u'%' && text[2] == u'z' && text[1] >= u'1' && text[1] <= u'3') {
    level = 4 - (text[1] - u'1');
    text += 3;
    length -= 3;
  }
  // The composed text is passed as an argument so that a '%' in it is shown, not interpreted.
  return messages->print(messages, level, u"%.*S", 0, static_cast<int32_t>(length), text);
}

uint32_t perm_limit_message(const ArgumentBlock* arguments, int32_t limit, const char* routine_name) {
  return perm_show(arguments, QV_LEVEL_NOTE, QV_PERM_LIMIT_NOTICE, limit, routine_name);
}

uint32_t validate_arguments(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, int32_t first,
                            int32_t count, const char* routine_name) {
  if (context != nullptr && limits_valid(published_limits(context))) return 0;
  if (has_lock(context) && acquire(context)) {
    const bool created = limits_under_lock(arguments, context) != nullptr;
    release(context);
    if (!created) return QV_ROUTINE_NO_MEMORY;
  }
  // Only arguments that the block holds are looked at.
  const int32_t present = arguments->count > 0 ? arguments->count : 0;
  if (first < 1 || first > present || count < 1) return 0;
  const int32_t last = count - 1 > present - first ? present : first + count - 1;

  Check check{arguments, context, routine_name};
  const ArgumentEntry& head = check.entry(first);
  const uint8_t head_type = type_of(head);
  int32_t asked = 0;
  if (is_unusable(head)) {
    check.reject(first, QV_PERM_ARGUMENT_UNUSABLE, routine_name, first);
    asked = 1;
  }
  if (!is_permutable(head_type)) {
    check.reject(first, QV_PERM_FIRST_NOT_PERMUTABLE, routine_name, first);
    ++asked;
  }
  for (int32_t k = first + 1; k <= last; ++k) {
    const ArgumentEntry& entry = check.entry(k);
    if (is_unusable(entry)) {
      check.result = QV_ROUTINE_REJECTED;
      if (asked <= kPermMessageLimit) {
        check.reject(k, QV_PERM_ARGUMENT_UNUSABLE, routine_name, k);
        ++asked;
      }
    }
    if (type_of(entry) != head_type) {
      check.result = QV_ROUTINE_REJECTED;
      if (asked <= kPermMessageLimit) {
        check.reject(k, QV_PERM_TYPE_DIFFERS, routine_name, first, k);
        ++asked;
      }
    }
  }
  if (arguments->mode == kModeEntries || check.result != 0) return check.result;

  if (head_type == QV_ARG_FIXED_CHAR) {
    check_descriptors(check, first, last, unit, false);
    check_fixed_lengths(check, first, last);
  } else if (head_type == QV_ARG_VARYING_CHAR) {
    check_descriptors(check, first, last, unit, true);
    check_varying_room(check, first, last, unit);
    check_shared_blocks(check, first, last, unit);
  }
  return check.result;
}

}  // namespace qv
