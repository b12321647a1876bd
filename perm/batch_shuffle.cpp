// The shuffle of a call whose exchanges cannot fail: every value a number, or every value a
// fixed-length character value of one consistent length that fits the local buffer. Such a call draws
// the uniforms of a batch of exchanges at once through the engine's bulk draws (in the same order, and
// no more than the call takes).
//
// A large list of fixed-length values runs its exchanges on a copy in one block of the call's pool,
// filled and written back in sequential, prefetched passes, so that each exchange touches one cache
// line of the block instead of an argument entry, a descriptor and the characters. The same exchanges
// in the same order give the same permutation, as long as no two values share memory (values that do
// would not be exchanged as they are in place); a list whose values may, or for which the pool gives
// no block, takes the exchanges in place, prefetching a few exchanges ahead, as numbers always do.
#include <cstdint>
#include <cstring>

#include "engines/mt32.h"
#include "perm/number_check.h"
#include "perm/perm_internal.h"
#include "stream/rng_stream.h"

namespace qv {
namespace {

// Exchanges whose uniforms are drawn in one bulk call.
constexpr int32_t kBatch = 256;
// Lists longer than this outgrow the caches: prefetching and the copy pay from here.
constexpr int32_t kLargeFrom = 16384;

enum class UniformKind { numbers, fixed_chars, mixed };

bool is_fixed_entry(const ArgumentEntry& entry) {
  return entry.value != nullptr && (entry.type & (QV_ARG_TYPE_MASK | QV_ARG_UNUSABLE)) == QV_ARG_FIXED_CHAR;
}

const CharValue& char_value(const ArgumentEntry& entry) {
  return *static_cast<const CharValue*>(entry.value);
}

// The exchange's local buffer: fixed-length values up to this size swap without a pool block.
constexpr uint64_t kLocalBufferBytes = 200;

// The byte size of the head's fixed-length values when it fits the local buffer; false otherwise.
bool head_fixed_bytes(const ArgumentEntry& head, const CallContext* context, LengthUnit unit,
                      uint64_t& bytes) {
  if (!is_fixed_entry(head) || context == nullptr || context->pool == nullptr) return false;
  const uint64_t length = char_value(head).length;
  if (length > kLocalBufferBytes) return false;
  bytes = length * static_cast<uint64_t>(unit);
  return bytes <= kLocalBufferBytes;
}

// A fixed-length value that exchanges with the head's without fail: same length, room for it, and
// characters to point at.
bool fits_fixed(const ArgumentEntry& entry, uint64_t length, uint64_t bytes) {
  if (!is_fixed_entry(entry)) return false;
  const CharValue& value = char_value(entry);
  return value.length == length && bytes <= value.greatest_bytes && (bytes == 0 || value.chars != nullptr);
}

// What every value of the call is, when the exchanges of all pairs are certain to succeed. Inlined,
// as the shuffles of small lists are: a call of a few values is mostly its fixed cost.
[[gnu::always_inline]] inline UniformKind classify(const ArgumentBlock* arguments, const CallContext* context,
                                                   LengthUnit unit, int32_t first_index, int32_t n,
                                                   uint64_t& fixed_bytes) {
  const ArgumentEntry* entries = arguments->entries + first_index;
  if (is_number_entry(entries[0]))
    return all_number_entries(entries + 1, n - 1) ? UniformKind::numbers : UniformKind::mixed;
  if (!head_fixed_bytes(entries[0], context, unit, fixed_bytes)) return UniformKind::mixed;
  const uint64_t length = char_value(entries[0]).length;
  for (int32_t v = 0; v < n; ++v)
    if (!fits_fixed(entries[v], length, fixed_bytes)) return UniformKind::mixed;
  return UniformKind::fixed_chars;
}

// Swaps two character values of Bytes bytes (0: `bytes`, known only at run time) word by word, then
// byte by byte; the local buffer bounds the size. A value swapped with itself stays as it is.
template <uint64_t Bytes>
void swap_characters(void* a, void* b, uint64_t bytes) {
  if constexpr (Bytes > 0) bytes = Bytes;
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

void* chars_of(const ArgumentEntry& entry) {
  return static_cast<const CharValue*>(entry.value)->chars;
}

// The partners of the exchanges start .. start + count - 1 of a list of n values: a uniform each, in
// order, from the stream's bulk draws.
[[gnu::always_inline]] inline void draw_partners(RngStream* stream, int32_t n, int32_t start, int32_t count,
                                                 int32_t* partner) {
  if (n - start <= kWordExactRange) {
    uint32_t words[kBatch];
    if (draw_uniform_words(stream, words, static_cast<size_t>(count))) {
      uint64_t range = static_cast<uint64_t>(n - start);
      for (int32_t k = 0; k < count; ++k) {
        partner[k] = start + k + offset_below_word(words[k], range);
        range -= 1;
      }
      return;
    }
  }
  double uniforms[kBatch];
  draw_uniforms(stream, uniforms, static_cast<size_t>(count));
  double range = static_cast<double>(n - start);
  for (int32_t k = 0; k < count; ++k) {
    partner[k] = start + k + offset_below(uniforms[k], range);
    range -= 1;
  }
}

// Batches of at least this many exchanges compute their partners in a pass of their own.
constexpr int32_t kSplitFrom = 32;

// A call of at most 16 exchanges on a 32-bit Mersenne Twister whose words lie in the current block
// takes them straight from the engine's state: no bulk call and no batch loop, the same words in the
// same order (any other case draws through the bulk words).
[[gnu::always_inline]] inline bool short_run_possible(const RngStream* stream, int32_t n, int32_t rounds) {
  const BulkMethod& bulk = stream->bulk;
  return rounds <= kMt32ShortRun && n <= kWordExactRange && bulk.fill_uniform_words == mt32_fill_words &&
         bulk.uniform == stream->uniform;
}

template <class Exchange>
[[gnu::always_inline]] inline bool shuffle_short(ArgumentEntry* entries, RngStream* stream, int32_t n,
                                                 int32_t rounds, Exchange exchange) {
  uint32_t words[kMt32ShortRun];
  if (!short_run_possible(stream, n, rounds) || !mt32_short_run(stream->engine_state, words, rounds))
    return false;
  const int32_t exchanges = rounds < n ? rounds : n - 1;
  uint64_t range = static_cast<uint64_t>(n);
  for (int32_t k = 0; k < exchanges; ++k, --range)
    exchange(entries[k], entries[k + offset_below_word(words[k], range)]);
  return true;
}

// A list that stays in the caches: the exchanges of a batch right after its partners are known, no
// prefetching (a short run on a 32-bit Mersenne Twister without even the batch).
// The last value's exchange (range 1) is with itself: its uniform is drawn, the exchange left out.
template <class Exchange>
[[gnu::always_inline]] inline void shuffle_near(ArgumentEntry* entries, RngStream* stream, int32_t n,
                                                int32_t rounds, Exchange exchange) {
  if (shuffle_short(entries, stream, n, rounds, exchange)) return;
  uint32_t words[kBatch];
  int32_t partner[kBatch];
  double uniforms[kBatch];
  const int32_t exchanges = rounds < n ? rounds : n - 1;
  for (int32_t start = 0; start < rounds; start += kBatch) {
    const int32_t count = rounds - start < kBatch ? rounds - start : kBatch;
    const int32_t last = exchanges - start < count ? exchanges - start : count;
    ArgumentEntry* turn = entries + start;
    if (n - start <= kWordExactRange && draw_uniform_words(stream, words, static_cast<size_t>(count))) {
      uint64_t range = static_cast<uint64_t>(n - start);
      if (last < kSplitFrom) {
        for (int32_t k = 0; k < last; ++k, --range)
          exchange(turn[k], turn[k + offset_below_word(words[k], range)]);
        continue;
      }
      // The partners first, in a loop of their own without a dependence on the exchanges: the
      // exchanges then start without waiting on a multiplication each.
      for (int32_t k = 0; k < last; ++k, --range)
        partner[k] = k + offset_below_word(words[k], range);
      for (int32_t k = 0; k < last; ++k)
        exchange(turn[k], turn[partner[k]]);
      continue;
    }
    draw_uniforms(stream, uniforms, static_cast<size_t>(count));
    double range = static_cast<double>(n - start);
    for (int32_t k = 0; k < last; ++k, range -= 1)
      exchange(turn[k], turn[k + offset_below(uniforms[k], range)]);
  }
}

// The small list's exchanges of fixed-length values of Bytes bytes (0: fixed_bytes).
template <uint64_t Bytes>
void shuffle_near_fixed(ArgumentEntry* entries, RngStream* stream, int32_t n, int32_t rounds,
                        uint64_t fixed_bytes) {
  shuffle_near(entries, stream, n, rounds, [fixed_bytes](ArgumentEntry& a, ArgumentEntry& b) {
    swap_characters<Bytes>(chars_of(a), chars_of(b), fixed_bytes);
  });
}

// How far ahead the exchanges in place fetch their partners' values (their entries a batch ahead).
constexpr int32_t kPrefetchDistance = 32;

// A large list in place: the partners of a batch first, then the exchanges, with the values (for
// character values their descriptors, then their characters) fetched a few exchanges ahead of their
// turn.
void shuffle_far(ArgumentEntry* entries, RngStream* stream, int32_t n, int32_t rounds, bool characters,
                 uint64_t fixed_bytes) {
  int32_t partner[kBatch];
  for (int32_t start = 0; start < rounds; start += kBatch) {
    const int32_t count = rounds - start < kBatch ? rounds - start : kBatch;
    draw_partners(stream, n, start, count, partner);
    for (int32_t k = 0; k < count; ++k)
      __builtin_prefetch(&entries[partner[k]]);
    auto partner_value = [&](int32_t k) { return entries[partner[k]].value; };
    auto partner_chars = [&](int32_t k) { return chars_of(entries[partner[k]]); };
    for (int32_t k = 0; k < count && k < 2 * kPrefetchDistance; ++k)
      __builtin_prefetch(partner_value(k), 1);
    if (characters)
      for (int32_t k = 0; k < count && k < kPrefetchDistance; ++k)
        __builtin_prefetch(partner_chars(k), 1);
    for (int32_t k = 0; k < count; ++k) {
      if (k + 2 * kPrefetchDistance < count) __builtin_prefetch(partner_value(k + 2 * kPrefetchDistance), 1);
      if (characters && k + kPrefetchDistance < count)
        __builtin_prefetch(partner_chars(k + kPrefetchDistance), 1);
      ArgumentEntry& a = entries[start + k];
      ArgumentEntry& b = entries[partner[k]];
      if (characters) {
        swap_characters<0>(chars_of(a), chars_of(b), fixed_bytes);
      } else {
        swap_numbers(a.value, b.value);
      }
    }
  }
}

enum class Outcome { done, in_place, mixed };

// ---- Large lists of fixed-length values through a copy in the call's pool ---------------------------

// Which granules (aligned runs of `granule` bytes, counted modulo the map's size) the places seen so
// far touch. Two places that share a byte share a granule, so a pass that never meets a granule twice
// has seen places that share nothing. The converse does not hold (places far apart may meet modulo the
// map's size, or share a granule without sharing a byte); such a list merely takes the exchanges in
// place.
class GranuleMap {
 public:
  GranuleMap(uint64_t* words, uint64_t bits, uint64_t granule_shift)
      : words_(words), mask_(bits - 1), shift_(granule_shift) {}

  // Notes the granules of [place, place + bytes); false when one of them was noted before.
  bool note(const void* place, uint64_t bytes) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(place);
    if (at > UINTPTR_MAX - bytes) return false;
    uint64_t granule = at >> shift_;
    uint64_t count = ((at + bytes - 1) >> shift_) - granule + 1;
    if (count == 1) {
      const uint64_t bit = granule & mask_;
      uint64_t& word = words_[bit >> 6];
      const uint64_t one = uint64_t{1} << (bit & 63);
      const bool fresh = (word & one) == 0;
      word |= one;
      return fresh;
    }
    uint64_t seen = 0;
    while (count > 0) {
      const uint64_t bit = granule & mask_;
      const uint64_t offset = bit & 63;
      const uint64_t take = count < 64 - offset ? count : 64 - offset;
      const uint64_t run = (take == 64 ? ~uint64_t{0} : (uint64_t{1} << take) - 1) << offset;
      uint64_t& word = words_[bit >> 6];
      seen |= word & run;
      word |= run;
      granule += take;
      count -= take;
    }
    return seen == 0;
  }

 private:
  uint64_t* words_;
  uint64_t mask_;
  uint64_t shift_;
};

// The copy of a list in one pool block: where each value lives (places), the values themselves (slots
// of stride bytes, a whole number of words) and the granule map.
class Copy {
 public:
  Copy(int32_t n, uint64_t bytes)
      : n_(static_cast<uint64_t>(n)), bytes_(bytes), stride_((bytes + 7) / 8 * 8) {
    // Granules of the largest power of two up to 16 that divides the size: places of a packed list
    // then start granules of their own.
    granule_shift_ = 0;
    while (granule_shift_ < 4 && (bytes >> granule_shift_) % 2 == 0)
      ++granule_shift_;
    // A map with room for twice the granules of a packed list and 14 more bits per value: the gaps of
    // a list that the host allocated value by value fit without meetings modulo its size.
    const uint64_t granules = n_ * ((bytes + (uint64_t{1} << granule_shift_) - 1) >> granule_shift_);
    map_bits_ = 64;
    while (map_bits_ < 2 * granules + 14 * n_)
      map_bits_ *= 2;
  }

  uint64_t block_bytes() const { return n_ * (sizeof(void*) + stride_) + map_bits_ / 8; }
  void attach(void* block) {
    places_ = static_cast<void**>(block);
    slots_ = reinterpret_cast<unsigned char*>(places_ + n_);
    map_words_ = reinterpret_cast<uint64_t*>(slots_ + n_ * stride_);
    std::memset(map_words_, 0, map_bits_ / 8);
  }
  GranuleMap map() const { return GranuleMap(map_words_, map_bits_, granule_shift_); }

  uint64_t bytes() const { return bytes_; }
  uint64_t stride() const { return stride_; }
  void*& place(int32_t v) const { return places_[v]; }
  unsigned char* slot(int32_t v) const { return slots_ + static_cast<uint64_t>(v) * stride_; }

 private:
  uint64_t n_;
  uint64_t bytes_;
  uint64_t stride_;
  uint64_t granule_shift_;
  uint64_t map_bits_;
  void** places_ = nullptr;
  unsigned char* slots_ = nullptr;
  uint64_t* map_words_ = nullptr;
};

// Copies Bytes bytes (0: the copy's size, known only at run time).
template <uint64_t Bytes>
void copy_value(void* to, const void* from, uint64_t bytes) {
  std::memcpy(to, from, Bytes > 0 ? Bytes : bytes);
}

// How far ahead the copy's passes fetch the entries and characters they read.
constexpr int32_t kFillAhead = 128;

// Reads every value into its slot in one pass, checking each entry as classify does and that no two
// places share memory. The descriptors and characters a little ahead are prefetched.
template <uint64_t Bytes>
Outcome fill_copy(const ArgumentEntry* entries, int32_t n, const Copy& copy) {
  const uint64_t length = char_value(entries[0]).length;
  const uint64_t bytes = copy.bytes();
  GranuleMap map = copy.map();
  bool apart = true;
  bool fit = true;
  for (int32_t v = 0; v < n && fit; ++v) {
    if (v + 2 * kFillAhead < n) __builtin_prefetch(entries[v + 2 * kFillAhead].value);
    if (v + kFillAhead < n && is_fixed_entry(entries[v + kFillAhead]))
      __builtin_prefetch(char_value(entries[v + kFillAhead]).chars);
    const ArgumentEntry& entry = entries[v];
    fit = fits_fixed(entry, length, bytes);
    if (!fit) break;
    void* place = char_value(entry).chars;
    apart &= map.note(place, bytes);
    _mm_stream_si64(reinterpret_cast<long long*>(&copy.place(v)), reinterpret_cast<long long>(place));
    unsigned char* slot = copy.slot(v);
    // The padding of a slot is cleared, so that whole words of it can be exchanged.
    if (copy.stride() != bytes) std::memset(slot + copy.stride() - 8, 0, 8);
    copy_value<Bytes>(slot, place, bytes);
  }
  _mm_sfence();
  if (!fit) return Outcome::mixed;
  return apart ? Outcome::done : Outcome::in_place;
}

// Swaps two slots, whole words (their padding included).
template <uint64_t Bytes>
void swap_slots(unsigned char* a, unsigned char* b, uint64_t stride) {
  swap_characters<(Bytes + 7) / 8 * 8>(a, b, stride);
}

// How far ahead the exchanges on the copy fetch their partners' slots.
constexpr int32_t kSlotAhead = 64;

// The exchanges on the slots, then every slot back to its place. The partners of the next batch are
// drawn before this batch's exchanges (the same draws in the same order, none beyond the call's), so
// that every partner's slot is fetched kSlotAhead exchanges ahead, across batches too.
template <uint64_t Bytes>
void shuffle_copy(const Copy& copy, RngStream* stream, int32_t n, int32_t rounds) {
  int32_t partners[2][kBatch];
  auto batch_size = [&](int32_t start) { return rounds - start < kBatch ? rounds - start : kBatch; };
  draw_partners(stream, n, 0, batch_size(0), partners[0]);
  for (int32_t k = 0; k < batch_size(0) && k < kSlotAhead; ++k)
    __builtin_prefetch(copy.slot(partners[0][k]), 1);
  const uint64_t bytes = copy.bytes();
  for (int32_t start = 0, turn = 0; start < rounds; start += kBatch, turn ^= 1) {
    const int32_t count = batch_size(start);
    const int32_t* partner = partners[turn];
    const int32_t next_start = start + kBatch;
    const int32_t next_count = next_start < rounds ? batch_size(next_start) : 0;
    if (next_count > 0) draw_partners(stream, n, next_start, next_count, partners[turn ^ 1]);
    const int32_t* next_partner = partners[turn ^ 1];
    for (int32_t k = 0; k < count; ++k) {
      const int32_t ahead = k + kSlotAhead;
      if (ahead < count) {
        __builtin_prefetch(copy.slot(partner[ahead]), 1);
      } else if (ahead - count < next_count) {
        __builtin_prefetch(copy.slot(next_partner[ahead - count]), 1);
      }
      const int32_t v = start + k;
      swap_slots<Bytes>(copy.slot(v), copy.slot(partner[k]), copy.stride());
    }
  }
  for (int32_t v = 0; v < n; ++v) {
    if (v + kFillAhead < n) __builtin_prefetch(copy.place(v + kFillAhead), 1);
    copy_value<Bytes>(copy.place(v), copy.slot(v), bytes);
  }
}

// Shuffles fixed-length values of `bytes` bytes through a copy in a block of the call's pool. in_place
// (nothing drawn, nothing changed) when the pool gives no block or places may share memory; mixed when
// an exchange could fail.
template <uint64_t Bytes>
Outcome shuffle_through_copy(ArgumentEntry* entries, Pool* pool, RngStream* stream, int32_t n, int32_t rounds,
                             uint64_t bytes) {
  Copy copy(n, bytes);
  void* block = pool->allocate(pool, copy.block_bytes(), 0);
  if (block == nullptr) return Outcome::in_place;
  copy.attach(block);
  const Outcome filled = fill_copy<Bytes>(entries, n, copy);
  if (filled == Outcome::done) shuffle_copy<Bytes>(copy, stream, n, rounds);
  pool->free(pool, block);
  return filled;
}

// The copy for a large list of fixed-length values that fit the local buffer.
Outcome try_copy(ArgumentEntry* entries, CallContext* context, LengthUnit unit, RngStream* stream, int32_t n,
                 int32_t rounds) {
  uint64_t bytes = 0;
  if (!head_fixed_bytes(entries[0], context, unit, bytes) || bytes == 0) return Outcome::in_place;
  Pool* pool = context->pool;
  switch (bytes) {
    case 8:
      return shuffle_through_copy<8>(entries, pool, stream, n, rounds, bytes);
    case 16:
      return shuffle_through_copy<16>(entries, pool, stream, n, rounds, bytes);
    case 32:
      return shuffle_through_copy<32>(entries, pool, stream, n, rounds, bytes);
    default:
      return shuffle_through_copy<0>(entries, pool, stream, n, rounds, bytes);
  }
}

// ---- Large lists of numbers through their value pointers ---------------------------------------------

// How far ahead the exchanges over places fetch the partner's value.
constexpr int32_t kPlaceValueAhead = 64;

// The exchanges of a large list of numbers over their gathered places, which the exchanges never
// change: each reaches the partner's place in a packed array half the size of the entries, the
// places of a batch fetched at its start and the partners' values kPlaceValueAhead exchanges ahead.
void shuffle_number_places(double* const* places, RngStream* stream, int32_t n, int32_t rounds) {
  int32_t partner[kBatch];
  for (int32_t start = 0; start < rounds; start += kBatch) {
    const int32_t count = rounds - start < kBatch ? rounds - start : kBatch;
    draw_partners(stream, n, start, count, partner);
    for (int32_t k = 0; k < count; ++k)
      __builtin_prefetch(&places[partner[k]]);
    for (int32_t k = 0; k < count && k < kPlaceValueAhead; ++k)
      __builtin_prefetch(places[partner[k]], 1);
    for (int32_t k = 0; k < count; ++k) {
      if (k + kPlaceValueAhead < count) __builtin_prefetch(places[partner[k + kPlaceValueAhead]], 1);
      swap_numbers(places[start + k], places[partner[k]]);
    }
  }
}

// A large list of numbers through a block of places from the call's pool: in_place (nothing drawn)
// when the pool gives no block, mixed when a value is not a number.
Outcome shuffle_numbers_by_place(const ArgumentEntry* entries, Pool* pool, RngStream* stream, int32_t n,
                                 int32_t rounds) {
  void* block = pool->allocate(pool, static_cast<uint64_t>(n) * sizeof(double*), 0);
  if (block == nullptr) return Outcome::in_place;
  auto** places = static_cast<double**>(block);
  const bool numbers = gather_number_entries(entries, n, places);
  if (numbers) shuffle_number_places(places, stream, n, rounds);
  pool->free(pool, block);
  return numbers ? Outcome::done : Outcome::mixed;
}

// A list beyond the caches: through a copy when it can, else in place with prefetching. Kept out of
// the small lists' path, whose fixed cost counts at a few values.
[[gnu::noinline]] bool shuffle_large(ArgumentBlock* arguments, CallContext* context, LengthUnit unit,
                                     RngStream* stream, int32_t first_index, int32_t n, int32_t rounds) {
  ArgumentEntry* entries = arguments->entries + first_index;
  if (is_number_entry(entries[0]) && context != nullptr && context->pool != nullptr) {
    const Outcome by_place = shuffle_numbers_by_place(entries, context->pool, stream, n, rounds);
    if (by_place != Outcome::in_place) return by_place == Outcome::done;
  }
  const Outcome outcome = try_copy(entries, context, unit, stream, n, rounds);
  if (outcome != Outcome::in_place) return outcome == Outcome::done;
  uint64_t fixed_bytes = 0;
  const UniformKind kind = classify(arguments, context, unit, first_index, n, fixed_bytes);
  if (kind == UniformKind::mixed) return false;
  shuffle_far(entries, stream, n, rounds, kind == UniformKind::fixed_chars, fixed_bytes);
  return true;
}

}  // namespace

bool shuffle_unfailing(ArgumentBlock* arguments, CallContext* context, LengthUnit unit, RngStream* stream,
                       int32_t first_index, int32_t n, int32_t rounds) {
  if (n < 1 || rounds < 1 || arguments->mode == 'x') return false;
  // Small argument lists stay in the caches; prefetching and the copy only pay for large ones.
  if (n > kLargeFrom) return shuffle_large(arguments, context, unit, stream, first_index, n, rounds);
  uint64_t fixed_bytes = 0;
  const UniformKind kind = classify(arguments, context, unit, first_index, n, fixed_bytes);
  if (kind == UniformKind::mixed) return false;
  ArgumentEntry* entries = arguments->entries + first_index;
  if (kind == UniformKind::numbers) {
    shuffle_near(entries, stream, n, rounds,
                 [](ArgumentEntry& a, ArgumentEntry& b) { swap_numbers(a.value, b.value); });
    return true;
  }
  switch (fixed_bytes) {
    case 8:
      shuffle_near_fixed<8>(entries, stream, n, rounds, fixed_bytes);
      break;
    case 16:
      shuffle_near_fixed<16>(entries, stream, n, rounds, fixed_bytes);
      break;
    case 32:
      shuffle_near_fixed<32>(entries, stream, n, rounds, fixed_bytes);
      break;
    default:
      shuffle_near_fixed<0>(entries, stream, n, rounds, fixed_bytes);
  }
  return true;
}

}  // namespace qv
