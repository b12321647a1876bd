// The exchange of two argument values in place: numbers, fixed-length and varying-length character
// values, or the argument entries themselves in the "x" mode. The argument check runs only on the first
// call of an argument block, so every exchange checks its own pair: it touches only characters that
// both descriptors vouch for and leaves both values as they were when it cannot complete.
#include <cstdint>
#include <cstring>

#include "perm/perm_internal.h"

namespace qv {
namespace {

constexpr uint8_t kModeEntries = 'x';
constexpr uint64_t kLocalBufferBytes = 200;

enum class TypeClass { none, numeric, fixed_char, varying_char };

TypeClass type_class(const ArgumentEntry& entry) {
  if ((entry.type & QV_ARG_UNUSABLE) != 0 || entry.value == nullptr) return TypeClass::none;
  switch (entry.type & QV_ARG_TYPE_MASK) {
    case QV_ARG_NUMERIC:
    case QV_ARG_NUMERIC_B:
    case QV_ARG_NUMERIC_C:
      return TypeClass::numeric;
    case QV_ARG_FIXED_CHAR:
      return TypeClass::fixed_char;
    case QV_ARG_VARYING_CHAR:
      return TypeClass::varying_char;
    default:
      return TypeClass::none;
  }
}

// A length in the value's unit as bytes; false when it does not fit a signed 64-bit byte count.
bool to_bytes(uint64_t length, LengthUnit unit, uint64_t& bytes) {
  const uint64_t per_unit = static_cast<uint64_t>(unit);
  if (length > static_cast<uint64_t>(INT64_MAX) / per_unit) return false;
  bytes = length * per_unit;
  return true;
}

uint32_t refuse(ArgumentBlock* arguments, int32_t a, int32_t b, uint32_t status) {
  mark_argument(arguments, a);
  mark_argument(arguments, b);
  return status;
}

void swap_entries(ArgumentEntry& a, ArgumentEntry& b) {
  const ArgumentEntry held = a;
  a = b;
  b = held;
}

// A scratch block for size bytes: the local buffer up to 200 bytes, else a block from pool.
class Scratch {
 public:
  Scratch(Pool* pool, uint64_t size) : pool_(pool) {
    if (size <= kLocalBufferBytes) {
      data_ = local_;
    } else {
      block_ = pool->allocate(pool, size, 0);
      data_ = block_;
    }
  }
  ~Scratch() {
    if (block_ != nullptr) pool_->free(pool_, block_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  void* data() const { return data_; }

 private:
  Pool* pool_;
  void* block_ = nullptr;
  void* data_ = nullptr;
  alignas(8) unsigned char local_[kLocalBufferBytes];
};

// Three-way copy through the scratch block: b's characters to scratch, a's over b's, scratch over a's.
void rotate_characters(void* a_target, const void* a_source, uint64_t a_bytes, void* b_target,
                       const void* b_source, uint64_t b_bytes, void* scratch) {
  if (b_bytes > 0) std::memmove(scratch, b_source, b_bytes);
  if (a_bytes > 0) std::memmove(b_target, a_source, a_bytes);
  if (b_bytes > 0) std::memmove(a_target, scratch, b_bytes);
}

// The byte size of a fixed-length value, when its descriptor is consistent: within its greatest length,
// with characters to point at.
bool fixed_bytes(const CharValue& value, LengthUnit unit, uint64_t& bytes) {
  if (!to_bytes(value.length, unit, bytes)) return false;
  if (bytes > value.greatest_bytes) return false;
  return bytes == 0 || value.chars != nullptr;
}

uint32_t exchange_fixed(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, int32_t a,
                        int32_t b) {
  if (context == nullptr || context->pool == nullptr) return refuse(arguments, a, b, QV_ROUTINE_NO_MEMORY);
  CharValue& first = *static_cast<CharValue*>(arguments->entries[a].value);
  CharValue& second = *static_cast<CharValue*>(arguments->entries[b].value);
  uint64_t size = 0;
  uint64_t first_size = 0;
  if (first.length != second.length || !fixed_bytes(second, unit, size) ||
      !fixed_bytes(first, unit, first_size))
    return refuse(arguments, a, b, QV_ROUTINE_NOT_DONE);
  if (size == 0 || &first == &second) return 0;
  Scratch scratch(context->pool, size);
  if (scratch.data() == nullptr) return QV_ROUTINE_NO_MEMORY;
  rotate_characters(first.chars, first.chars, size, second.chars, second.chars, size, scratch.data());
  return 0;
}

// What a varying-length value holds, in bytes, when its descriptor is consistent: the current length
// within the allocated block, and characters to point at when a block is claimed.
struct VaryingExtent {
  uint64_t length = 0;
  uint64_t allocated = 0;
};

bool varying_extent(const CharValue& value, LengthUnit unit, VaryingExtent& extent) {
  if (!to_bytes(value.length, unit, extent.length) || !to_bytes(value.allocated, unit, extent.allocated))
    return false;
  if (extent.length > extent.allocated) return false;
  return extent.allocated == 0 || value.chars != nullptr;
}

bool is_character_entry(const ArgumentEntry& entry) {
  const uint8_t type = entry.type & QV_ARG_TYPE_MASK;
  return entry.value != nullptr && (type == QV_ARG_FIXED_CHAR || type == QV_ARG_VARYING_CHAR);
}

// True when the blocks [a, a + a_bytes) and [b, b + b_bytes) share a byte or start at one address.
bool overlaps(const void* a, uint64_t a_bytes, const void* b, uint64_t b_bytes) {
  const auto a_start = reinterpret_cast<uintptr_t>(a);
  const auto b_start = reinterpret_cast<uintptr_t>(b);
  if (a_start == 0 || b_start == 0) return false;
  if (a_start == b_start) return true;
  return a_start < b_start ? b_start - a_start < a_bytes : a_start - b_start < b_bytes;
}

// The bytes a character value's block holds by its descriptor: a varying value's allocated length, a
// fixed value's length or greatest length, whichever is more.
uint64_t held_bytes(const ArgumentEntry& entry, const CharValue& value, LengthUnit unit) {
  const bool fixed = (entry.type & QV_ARG_TYPE_MASK) == QV_ARG_FIXED_CHAR;
  uint64_t held = 0;
  if (!to_bytes(fixed ? value.length : value.allocated, unit, held)) return UINT64_MAX;
  return fixed && value.greatest_bytes > held ? value.greatest_bytes : held;
}

// True when a character value of the block other than `owner` points into [block, block + bytes), or
// that block lies inside another value's allocation. Hosts may pass values that share characters; such
// a block is never replaced, since freeing it would leave the other value pointing at freed memory.
bool block_shared(const ArgumentBlock* arguments, LengthUnit unit, const CharValue& owner, uint64_t bytes) {
  const int32_t count = arguments->count > 0 ? arguments->count : 0;
  for (int32_t i = 0; i < count; ++i) {
    const ArgumentEntry& entry = arguments->entries[i];
    if (!is_character_entry(entry) || entry.value == &owner) continue;
    const CharValue& value = *static_cast<const CharValue*>(entry.value);
    if (overlaps(owner.chars, bytes, value.chars, held_bytes(entry, value, unit))) return true;
  }
  return false;
}

uint32_t exchange_varying(ArgumentBlock* arguments, LengthUnit unit, int32_t a, int32_t b) {
  CharValue& first = *static_cast<CharValue*>(arguments->entries[a].value);
  CharValue& second = *static_cast<CharValue*>(arguments->entries[b].value);
  if (first.pool == nullptr || second.pool == nullptr) return refuse(arguments, a, b, QV_ROUTINE_NO_MEMORY);
  VaryingExtent first_extent;
  VaryingExtent second_extent;
  if (!varying_extent(first, unit, first_extent) || !varying_extent(second, unit, second_extent))
    return refuse(arguments, a, b, QV_ROUTINE_NOT_DONE);
  if (second_extent.length > first.greatest_bytes || first_extent.length > second.greatest_bytes)
    return refuse(arguments, a, b, QV_ROUTINE_NOT_DONE);
  if (&first == &second) return 0;

  // Each value grows from its own pool; nothing is copied until every block is there.
  void* second_block = second.chars;
  void* first_block = first.chars;
  const bool second_grows = second_extent.allocated < first_extent.length;
  const bool first_grows = first_extent.allocated < second_extent.length;
  if ((second_grows && block_shared(arguments, unit, second, second_extent.allocated)) ||
      (first_grows && block_shared(arguments, unit, first, first_extent.allocated)))
    return refuse(arguments, a, b, QV_ROUTINE_NOT_DONE);
  Scratch scratch(second.pool, second_extent.length);
  if (scratch.data() == nullptr) return QV_ROUTINE_NO_MEMORY;
  if (second_grows) {
    second_block = second.pool->allocate(second.pool, first_extent.length, 0);
    if (second_block == nullptr) return QV_ROUTINE_NO_MEMORY;
  }
  if (first_grows) {
    first_block = first.pool->allocate(first.pool, second_extent.length, 0);
    if (first_block == nullptr) {
      if (second_grows) second.pool->free(second.pool, second_block);
      return QV_ROUTINE_NO_MEMORY;
    }
  }
  rotate_characters(first_block, first.chars, first_extent.length, second_block, second.chars,
                    second_extent.length, scratch.data());
  void* const second_replaced = second_grows ? second.chars : nullptr;
  void* const first_replaced = first_grows ? first.chars : nullptr;
  if (second_grows) {
    second.chars = second_block;
    second.allocated = first.length;
  }
  if (first_grows) {
    first.chars = first_block;
    first.allocated = second.length;
  }
  const uint64_t held_length = first.length;
  first.length = second.length;
  second.length = held_length;
  if (second_replaced != nullptr) second.pool->free(second.pool, second_replaced);
  if (first_replaced != nullptr) first.pool->free(first.pool, first_replaced);
  return 0;
}

}  // namespace

uint32_t exchange_values(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, int32_t a,
                         int32_t b) {
  ArgumentEntry& first = arguments->entries[a];
  ArgumentEntry& second = arguments->entries[b];
  if (arguments->mode == kModeEntries) {
    if (a != b) swap_entries(first, second);
    return 0;
  }
  const TypeClass kind = type_class(second);
  if (kind == TypeClass::none || type_class(first) != kind)
    return refuse(arguments, a, b, QV_ROUTINE_NOT_DONE);
  switch (kind) {
    case TypeClass::numeric:
      if (a != b) swap_numbers(first.value, second.value);
      return 0;
    case TypeClass::fixed_char:
      return exchange_fixed(arguments, context, unit, a, b);
    case TypeClass::varying_char:
      return exchange_varying(arguments, unit, a, b);
    case TypeClass::none:
      break;
  }
  return refuse(arguments, a, b, QV_ROUTINE_NOT_DONE);
}

}  // namespace qv
