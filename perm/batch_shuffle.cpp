// The shuffle of a call whose exchanges cannot fail: every value a number, or every value a
// fixed-length character value of one consistent length that fits the local buffer. Such a call draws
// the uniforms of a batch of exchanges at once through the engine's bulk draws (in the same order, and
// no more than the call takes) and prefetches the values it will exchange, so that large argument lists
// are not held up by one memory access after another.
#include <cstdint>
#include <cstring>

#include "perm/perm_internal.h"
#include "stream/rng_stream.h"

namespace qv {
namespace {

constexpr int32_t kBatch = 256;
constexpr int32_t kPrefetchDistance = 32;
constexpr int32_t kPrefetchFrom = 16384;
constexpr uint64_t kLocalBufferBytes = 200;

enum class UniformKind { numbers, fixed_chars, mixed };

// Type bytes (unusable bit included) of exchangeable numbers and of fixed-length character values.
struct TypeTable {
  bool numeric[256] = {};
  constexpr TypeTable() {
    numeric[QV_ARG_NUMERIC] = numeric[QV_ARG_NUMERIC_B] = numeric[QV_ARG_NUMERIC_C] = true;
    // Bits outside the type mask and the unusable bit do not change the type.
    for (int type = 0; type < 256; ++type)
      numeric[type] = numeric[type & (QV_ARG_TYPE_MASK | QV_ARG_UNUSABLE)];
  }
};
constexpr TypeTable kTypes;

bool is_numeric_entry(const ArgumentEntry& entry) {
  return entry.value != nullptr && kTypes.numeric[entry.type];
}

bool is_fixed_entry(const ArgumentEntry& entry) {
  return entry.value != nullptr && (entry.type & (QV_ARG_TYPE_MASK | QV_ARG_UNUSABLE)) == QV_ARG_FIXED_CHAR;
}

// What every value of the call is, when the exchanges of all pairs are certain to succeed.
UniformKind classify(const ArgumentBlock* arguments, const CallContext* context, LengthUnit unit,
                     int32_t first_index, int32_t n, uint64_t& fixed_bytes) {
  const ArgumentEntry* entries = arguments->entries + first_index;
  if (is_numeric_entry(entries[0])) {
    bool all_numbers = true;
    for (int32_t v = 1; v < n; ++v)
      all_numbers &= is_numeric_entry(entries[v]);
    return all_numbers ? UniformKind::numbers : UniformKind::mixed;
  }
  if (!is_fixed_entry(entries[0]) || context == nullptr || context->pool == nullptr)
    return UniformKind::mixed;
  const uint64_t length = static_cast<const CharValue*>(entries[0].value)->length;
  if (length > kLocalBufferBytes) return UniformKind::mixed;
  fixed_bytes = length * static_cast<uint64_t>(unit);
  if (fixed_bytes > kLocalBufferBytes) return UniformKind::mixed;
  for (int32_t v = 0; v < n; ++v) {
    if (!is_fixed_entry(entries[v])) return UniformKind::mixed;
    const CharValue* value = static_cast<const CharValue*>(entries[v].value);
    if (value->length != length || fixed_bytes > value->greatest_bytes) return UniformKind::mixed;
    if (fixed_bytes > 0 && value->chars == nullptr) return UniformKind::mixed;
  }
  return UniformKind::fixed_chars;
}

void swap_numbers(void* a, void* b) {
  double held;
  std::memcpy(&held, b, sizeof held);
  std::memmove(b, a, sizeof held);
  std::memcpy(a, &held, sizeof held);
}

// Swaps two character values of the same size word by word; the local buffer bounds the size.
void swap_characters(void* a, void* b, uint64_t bytes) {
  if (a == b) return;
  auto* left = static_cast<unsigned char*>(a);
  auto* right = static_cast<unsigned char*>(b);
  uint64_t offset = 0;
  for (; offset + 8 <= bytes; offset += 8) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, left + offset, 8);
    std::memcpy(&y, right + offset, 8);
    std::memcpy(left + offset, &y, 8);
    std::memcpy(right + offset, &x, 8);
  }
  for (; offset < bytes; ++offset) {
    const unsigned char held = left[offset];
    left[offset] = right[offset];
    right[offset] = held;
  }
}

// Exchanges value a with value b, numbers or character values of fixed_bytes bytes.
template <bool Characters>
void exchange(ArgumentEntry& a, ArgumentEntry& b, uint64_t fixed_bytes) {
  if constexpr (Characters) {
    swap_characters(static_cast<CharValue*>(a.value)->chars, static_cast<CharValue*>(b.value)->chars,
                    fixed_bytes);
  } else {
    swap_numbers(a.value, b.value);
  }
}

// A list that stays in the caches: each exchange right after its partner is known, no prefetching.
template <bool Characters>
void shuffle_near(ArgumentEntry* entries, RngStream* stream, int32_t n, int32_t rounds,
                  uint64_t fixed_bytes) {
  double uniforms[kBatch];
  for (int32_t start = 0; start < rounds; start += kBatch) {
    const int32_t count = rounds - start < kBatch ? rounds - start : kBatch;
    draw_uniforms(stream, uniforms, static_cast<size_t>(count));
    double range = static_cast<double>(n - start);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t partner = start + k + offset_below(uniforms[k], range);
      range -= 1;
      exchange<Characters>(entries[start + k], entries[partner], fixed_bytes);
    }
  }
}

}  // namespace

bool shuffle_unfailing(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, RngStream* stream,
                       int32_t first_index, int32_t n, int32_t rounds) {
  if (n < 1 || rounds < 1 || arguments->mode == 'x') return false;
  uint64_t fixed_bytes = 0;
  const UniformKind kind = classify(arguments, context, unit, first_index, n, fixed_bytes);
  if (kind == UniformKind::mixed) return false;

  ArgumentEntry* entries = arguments->entries + first_index;
  // Small argument lists stay in the caches; prefetching only pays for large ones.
  const bool far = n > kPrefetchFrom;
  if (!far) {
    if (kind == UniformKind::fixed_chars) {
      shuffle_near<true>(entries, stream, n, rounds, fixed_bytes);
    } else {
      shuffle_near<false>(entries, stream, n, rounds, fixed_bytes);
    }
    return true;
  }
  int32_t partner[kBatch];
  double uniforms[kBatch];
  for (int32_t start = 0; start < rounds; start += kBatch) {
    const int32_t count = rounds - start < kBatch ? rounds - start : kBatch;
    draw_uniforms(stream, uniforms, static_cast<size_t>(count));
    double range = static_cast<double>(n - start);
    for (int32_t k = 0; k < count; ++k) {
      partner[k] = start + k + offset_below(uniforms[k], range);
      if (far) __builtin_prefetch(&entries[partner[k]]);
      range -= 1;
    }
    // The values (for character values their descriptors, then their characters) are fetched a few
    // exchanges ahead of their turn.
    const bool characters = kind == UniformKind::fixed_chars;
    auto value_of = [&](int32_t k) { return entries[partner[k]].value; };
    auto chars_of = [&](int32_t k) { return static_cast<const CharValue*>(value_of(k))->chars; };
    for (int32_t k = 0; far && k < count && k < 2 * kPrefetchDistance; ++k)
      __builtin_prefetch(value_of(k), 1);
    if (characters && far)
      for (int32_t k = 0; k < count && k < kPrefetchDistance; ++k)
        __builtin_prefetch(chars_of(k), 1);
    for (int32_t k = 0; k < count; ++k) {
      if (far && k + 2 * kPrefetchDistance < count)
        __builtin_prefetch(value_of(k + 2 * kPrefetchDistance), 1);
      if (far && characters && k + kPrefetchDistance < count)
        __builtin_prefetch(chars_of(k + kPrefetchDistance), 1);
      ArgumentEntry& a = entries[start + k];
      ArgumentEntry& b = entries[partner[k]];
      if (characters) {
        swap_characters(static_cast<CharValue*>(a.value)->chars, static_cast<CharValue*>(b.value)->chars,
                        fixed_bytes);
      } else {
        swap_numbers(a.value, b.value);
      }
    }
  }
  return true;
}

}  // namespace qv
