// The argument check of the permutation routines, its message gate (at most five argument messages per
// call context with a lock) and the routines' own message output.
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
      check.reject(k, kPermLengthDiffers, check.name, first, head.length, k, value.length);
    if (value.kind != head.kind)
      check.reject(k, kPermKindDiffers, check.name, first, head.kind, k, value.kind);
  }
}

void check_varying_room(Check& check, int32_t first, int32_t last) {
  uint64_t longest = 0;
  int32_t longest_at = first;
  for (int32_t k = first; k <= last; ++k) {
    const uint64_t length = char_value(check.entry(k)).length;
    if (length > longest) {
      longest = length;
      longest_at = k;
    }
  }
  for (int32_t k = first + 1; k <= last; ++k) {
    const uint64_t greatest = char_value(check.entry(k)).greatest_bytes;
    if (greatest < longest)
      check.reject(k, kPermCannotHoldLongest, check.name, longest_at, longest, k, greatest);
  }
}

}  // namespace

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
  return perm_show(arguments, QV_LEVEL_NOTE, kPermLimitNotice, limit, routine_name);
}

uint32_t validate_arguments(ArgumentBlock* arguments, CallContext* context, int32_t first, int32_t count,
                            const char* routine_name) {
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
    check.reject(first, kPermArgumentUnusable, routine_name, first);
    asked = 1;
  }
  if (!is_permutable(head_type)) {
    check.reject(first, kPermFirstNotPermutable, routine_name, first);
    ++asked;
  }
  for (int32_t k = first + 1; k <= last; ++k) {
    const ArgumentEntry& entry = check.entry(k);
    if (is_unusable(entry)) {
      check.result = QV_ROUTINE_REJECTED;
      if (asked <= kPermMessageLimit) {
        check.reject(k, kPermArgumentUnusable, routine_name, k);
        ++asked;
      }
    }
    if (type_of(entry) != head_type) {
      check.result = QV_ROUTINE_REJECTED;
      if (asked <= kPermMessageLimit) {
        check.reject(k, kPermTypeDiffers, routine_name, first, k);
        ++asked;
      }
    }
  }
  if (arguments->mode == kModeEntries || check.result != 0) return check.result;

  if (head_type == QV_ARG_FIXED_CHAR) {
    check_fixed_lengths(check, first, last);
  } else if (head_type == QV_ARG_VARYING_CHAR) {
    check_varying_room(check, first, last);
  }
  return check.result;
}

}  // namespace qv
