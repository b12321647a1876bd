// Inner parts of the permutation routines: the argument check with its message gate, the message
// routines and the exchange of two values.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "abi/qvalea_abi.h"
#include "config/messages.h"

namespace qv {

// At most this many argument messages per call context.
inline constexpr int32_t kPermMessageLimit = 5;

// How character lengths are counted: 16-bit units (2 bytes each) or bytes.
enum class LengthUnit : uint32_t { wide = 2, bytes = 1 };

// Checks the arguments first .. first + count - 1 against the first one's type (and, for character
// values, a consistent descriptor, length, kind code or room for the longest value in bytes), marking
// and reporting those that do not fit, at most five messages per call context with a lock. Returns 0,
// 0x8001d802 or 0x8001d811.
uint32_t validate_arguments(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, int32_t first,
                            int32_t count, const char* routine_name);

// Reports, through the call context's message gate, why the values at entries a and b (0-based) could
// not be exchanged on a call whose argument check was skipped.
void report_refused_exchange(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, int32_t a,
                             int32_t b, const char* routine_name);

// The message service of a call: the call site's, else the host's; may be null.
MessageService* perm_message_service(const ArgumentBlock* arguments);

inline constexpr int64_t kComposeCapacity = 1000;

// Prints a composed text at the level its "%1z", "%2z" or "%3z" prefix gives (4, 3, 2), else at
// default_level, dropping the prefix; a failed compose is reported first. Returns the print status.
uint32_t print_composed(MessageService* messages, int32_t default_level, const char16_t* text, int64_t length,
                        uint32_t compose_status);

// Integers travel as 64-bit values, which both the 64-bit and (by their low half) the 32-bit
// conversions of the catalogue read correctly; texts pass unchanged.
template <class T>
auto perm_argument(T value) {
  if constexpr (std::is_integral_v<T>) {
    return static_cast<int64_t>(value);
  } else {
    return value;
  }
}

// Composes the catalogued text of code with the arguments (each list ends with an extra 0) and prints it.
template <class... Args>
uint32_t perm_show(const ArgumentBlock* arguments, int32_t default_level, uint32_t code, Args... args) {
  static_assert((is_message_argument<decltype(perm_argument(args))> && ...), "no catalogue conversion");
  MessageService* messages = perm_message_service(arguments);
  if (messages == nullptr || code == 0) return 0;
  char16_t text[kComposeCapacity];
  text[0] = 0;
  int64_t length = 0;
  const uint32_t status =
      messages->compose(messages, code, text, kComposeCapacity, &length, perm_argument(args)..., int64_t{0});
  return print_composed(messages, default_level, text, length, status);
}

// Shows one message of a routine call (error level unless the text says otherwise).
template <class... Args>
uint32_t perm_message(const ArgumentBlock* arguments, uint32_t code, Args... args) {
  return perm_show(arguments, QV_LEVEL_ERROR, code, args...);
}

// Shows the notice that the call context's last argument message is about to be shown.
uint32_t perm_limit_message(const ArgumentBlock* arguments, int32_t limit, const char* routine_name);

// Exchanges the values of argument entries a and b (0-based), or the entries themselves in the "x"
// mode. Returns 0, 0x1d804 (not exchangeable: both marked) or 0x8001d811 (no memory). A failed
// exchange leaves both values as they were.
uint32_t exchange_values(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, int32_t a,
                         int32_t b);

// Exchanges two numbers (8-byte values; a and b may be the same).
inline void swap_numbers(void* a, void* b) {
  double held;
  std::memcpy(&held, b, sizeof held);
  std::memmove(b, a, sizeof held);
  std::memcpy(a, &held, sizeof held);
}

struct RngStream;

// RANDPERM's partner rule, the one definition of it (qvalea::exchange_partner_offset gives it to the
// faces outside the module): trunc(u * range) for a whole range of at least 1, kept within
// 0 .. range - 1 whatever the engine returns (NaN gives 0), without branches (a shuffle's last few
// ranges would mispredict them). SSE2's minsd(top, x) is top < x ? top : x, so it caps x at top and
// passes NaN and negative values through; their truncation (0x8000000000000000 for NaN and for values
// beyond the int64 range, which only negative ones still are) is negative, and the integer maximum
// with 0 takes them to 0.
inline int64_t offset_below_wide(double u, double range) {
  const int64_t offset = _mm_cvttsd_si64(_mm_min_sd(_mm_set_sd(range - 1), _mm_set_sd(u * range)));
  return offset > 0 ? offset : 0;
}

// The rule for the routines' ranges, which an int32 count bounds.
inline int32_t offset_below(double u, double range) {
  return static_cast<int32_t>(offset_below_wide(u, range));
}

// Ranges up to 2^21 may take the partner straight from the uniform's 32-bit word w when the uniform
// is u = w * 2^-32: w converts to double exactly and so does the scaling by 2^-32, and w * range has at
// most 32 + 21 significant bits, so u * range is exact and trunc(u * range) is the integer
// (w * range) >> 32, which is below range: offset_below(w * 2^-32, range) without a rounding or a bound.
inline constexpr int32_t kWordExactRange = int32_t{1} << 21;

inline int32_t offset_below_word(uint32_t word, uint64_t range) {
  return static_cast<int32_t>((word * range) >> 32);
}

// Shuffles values first_index .. first_index + n - 1 (rounds exchanges, the same draws in the same
// order as one exchange after another) when no exchange of the call can fail: all values numbers, or
// fixed-length values of one consistent length of at most 200 bytes. Returns false, having drawn
// nothing, otherwise.
bool shuffle_unfailing(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, RngStream* stream,
                       int32_t first_index, int32_t n, int32_t rounds);

inline void mark_argument(ArgumentBlock* arguments, int32_t index) {
  arguments->entries[index].mark = 1;
}

}  // namespace qv
