// The Threefry counter engines FRY2X64, FRY2X32 and FRY4X64: Random123's Threefry-2x64-20,
// Threefry-2x32-20 and Threefry-4x64-20 block ciphers encrypting a block counter under a key, the
// words of each block handed out in turn. Also the key-from-double rule that PCG shares.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/missing_value.h"
#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/counter_rules.h"
#include "engines/engine_table.h"
#include "engines/jump_ahead.h"
#include "engines/key_hash.h"
#include "engines/key_slots.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"
#include "engines/threefry_lanes.h"

namespace qv {

// ---- Key given as a double -------------------------------------------------------------------------

namespace {

// Truncation toward zero of |y| < 2^64 to a 64-bit pattern: from 2^63 up as unsigned, negative values as
// their two's complement; below -2^63 (and NaN, which an infinite key turns into) the word 2^63.
uint64_t truncate_to_word(double y) {
  if (y >= 0x1p63) return static_cast<uint64_t>(y);
  if (y >= -0x1p63) return static_cast<uint64_t>(static_cast<int64_t>(y));
  return 0x8000000000000000ULL;
}

}  // namespace

bool key_from_double(double value, int32_t key_bits, uint64_t* key) {
  if (is_missing_value(value) || value == 0) return false;
  const bool wide = key_bits > 32;
  const uint64_t word = truncate_to_word(std::fmod(value, wide ? 0x1p64 : 0x1p32));
  *key = wide ? word : word & 0xffffffffULL;
  return true;
}

namespace {

// ---- Threefry block functions, as in Random123's threefry.h ------------------------------------------

// Key schedule parity (Skein's C240).
constexpr uint64_t kParity64 = 0x1BD11BDAA9FC1A22ULL;
constexpr uint32_t kParity32 = 0x1BD11BDAU;

// Rotation constants R_64x2_r_0, R_32x2_r_0 and (R_64x4_r_0, R_64x4_r_1) for r = 0 .. 7.
constexpr int kRotation2x64[8] = {16, 42, 12, 31, 16, 32, 24, 21};
constexpr int kRotation2x32[8] = {13, 15, 26, 6, 17, 29, 16, 24};
constexpr int kRotation4x64[8][2] = {{14, 16}, {52, 57}, {23, 40}, {5, 37},
                                     {25, 33}, {46, 12}, {58, 22}, {32, 32}};

// One round of the two-word cipher.
template <class Word>
inline void mix2(Word& x0, Word& x1, int rotation) {
  x0 += x1;
  x1 = std::rotl(x1, rotation) ^ x0;
}

// Key injection s of the two-word cipher: subkey s of the three-word schedule, plus s.
template <class Word>
inline void inject2(Word& x0, Word& x1, const Word (&ks)[3], Word s) {
  x0 += ks[s % 3];
  x1 += ks[(s + 1) % 3] + s;
}

template <class Word, Word Parity, const int (&R)[8]>
inline void threefry2x_block(const Word (&counter)[2], const Word (&key)[2], Word (&output)[2]) {
  const Word ks[3] = {key[0], key[1], static_cast<Word>(key[0] ^ key[1] ^ Parity)};
  Word x0 = counter[0] + ks[0];
  Word x1 = counter[1] + ks[1];
  mix2(x0, x1, R[0]);
  mix2(x0, x1, R[1]);
  mix2(x0, x1, R[2]);
  mix2(x0, x1, R[3]);
  inject2(x0, x1, ks, Word{1});
  mix2(x0, x1, R[4]);
  mix2(x0, x1, R[5]);
  mix2(x0, x1, R[6]);
  mix2(x0, x1, R[7]);
  inject2(x0, x1, ks, Word{2});
  mix2(x0, x1, R[0]);
  mix2(x0, x1, R[1]);
  mix2(x0, x1, R[2]);
  mix2(x0, x1, R[3]);
  inject2(x0, x1, ks, Word{3});
  mix2(x0, x1, R[4]);
  mix2(x0, x1, R[5]);
  mix2(x0, x1, R[6]);
  mix2(x0, x1, R[7]);
  inject2(x0, x1, ks, Word{4});
  mix2(x0, x1, R[0]);
  mix2(x0, x1, R[1]);
  mix2(x0, x1, R[2]);
  mix2(x0, x1, R[3]);
  inject2(x0, x1, ks, Word{5});
  output[0] = x0;
  output[1] = x1;
}

// Even rounds of the four-word cipher pair (x0, x1) and (x2, x3); odd rounds pair (x0, x3) and (x2, x1).
inline void mix4_even(uint64_t (&x)[4], const int (&rotation)[2]) {
  x[0] += x[1];
  x[1] = std::rotl(x[1], rotation[0]) ^ x[0];
  x[2] += x[3];
  x[3] = std::rotl(x[3], rotation[1]) ^ x[2];
}

inline void mix4_odd(uint64_t (&x)[4], const int (&rotation)[2]) {
  x[0] += x[3];
  x[3] = std::rotl(x[3], rotation[0]) ^ x[0];
  x[2] += x[1];
  x[1] = std::rotl(x[1], rotation[1]) ^ x[2];
}

// Key injection s of the four-word cipher: subkey s of the five-word schedule, plus s on the last word.
inline void inject4(uint64_t (&x)[4], const uint64_t (&ks)[5], uint64_t s) {
  x[0] += ks[s % 5];
  x[1] += ks[(s + 1) % 5];
  x[2] += ks[(s + 2) % 5];
  x[3] += ks[(s + 3) % 5] + s;
}

inline void threefry4x64_block(const uint64_t (&counter)[4], const uint64_t (&key)[4],
                               uint64_t (&output)[4]) {
  const auto& R = kRotation4x64;
  const uint64_t ks[5] = {key[0], key[1], key[2], key[3], key[0] ^ key[1] ^ key[2] ^ key[3] ^ kParity64};
  uint64_t x[4] = {counter[0] + ks[0], counter[1] + ks[1], counter[2] + ks[2], counter[3] + ks[3]};
  mix4_even(x, R[0]);
  mix4_odd(x, R[1]);
  mix4_even(x, R[2]);
  mix4_odd(x, R[3]);
  inject4(x, ks, 1);
  mix4_even(x, R[4]);
  mix4_odd(x, R[5]);
  mix4_even(x, R[6]);
  mix4_odd(x, R[7]);
  inject4(x, ks, 2);
  mix4_even(x, R[0]);
  mix4_odd(x, R[1]);
  mix4_even(x, R[2]);
  mix4_odd(x, R[3]);
  inject4(x, ks, 3);
  mix4_even(x, R[4]);
  mix4_odd(x, R[5]);
  mix4_even(x, R[6]);
  mix4_odd(x, R[7]);
  inject4(x, ks, 4);
  mix4_even(x, R[0]);
  mix4_odd(x, R[1]);
  mix4_even(x, R[2]);
  mix4_odd(x, R[3]);
  inject4(x, ks, 5);
  for (int i = 0; i < 4; ++i)
    output[i] = x[i];
}

// ---- Engine states ---------------------------------------------------------------------------------------

// output_index says which output word the next draw takes; 0 also means the block of counter is yet
// to be computed. When it is not 0, output holds the block of the current counter and key.
template <class W, int Width>
struct ThreefryState {
  using Word = W;
  static constexpr int kWidth = Width;
  Word counter[Width];
  Word key[Width];
  Word output[Width];
  Word output_index;
};

using Threefry2x64State = ThreefryState<uint64_t, 2>;
using Threefry2x32State = ThreefryState<uint32_t, 2>;
using Threefry4x64State = ThreefryState<uint64_t, 4>;

static_assert(sizeof(Threefry2x64State) == registration::kFry2x64.storage);
static_assert(sizeof(Threefry2x32State) == registration::kFry2x32.storage);
static_assert(sizeof(Threefry4x64State) == registration::kFry4x64.storage);
static_assert(sizeof(Threefry2x64State::counter) == registration::kFry2x64.state_bytes);
static_assert(sizeof(Threefry2x32State::counter) == registration::kFry2x32.state_bytes);
static_assert(sizeof(Threefry4x64State::counter) == registration::kFry4x64.state_bytes);

inline void compute_block(Threefry2x64State& s) {
  threefry2x_block<uint64_t, kParity64, kRotation2x64>(s.counter, s.key, s.output);
}
inline void compute_block(Threefry2x32State& s) {
  threefry2x_block<uint32_t, kParity32, kRotation2x32>(s.counter, s.key, s.output);
}
inline void compute_block(Threefry4x64State& s) {
  threefry4x64_block(s.counter, s.key, s.output);
}

// The counter as one little-endian number; the all-ones counter wraps to zero.
template <class State>
inline void increment_counter(State& s) {
  for (auto& word : s.counter) {
    if (++word != 0) return;
  }
}

// The native draw: a block per Width words, the counter moving on once its last word has been taken.
template <class State>
inline typename State::Word native_draw(void* state) {
  auto& s = *static_cast<State*>(state);
  if (s.output_index == 0) compute_block(s);
  // The index is bounded here as well as by the state check: a buffer index past the width reads a
  // word of the buffer and then starts the next block.
  const typename State::Word word = s.output[s.output_index % State::kWidth];
  if (++s.output_index >= State::kWidth) {
    s.output_index = 0;
    increment_counter(s);
  }
  return word;
}

// Position p is native word p since seeding: a freshly seeded engine hands out block 1 first, so that is
// word p mod Width of block 1 + p / Width in the first counter word. The other counter words keep their
// values (the key offset of FRY2X64 and FRY2X32 lives in the second one). The block is computed at once
// when that word is not its first. 1 + p / Width fits the first counter word for every position the slot
// takes, so no carry is needed.
template <class State, class Position>
void seek(void* state, Position position) {
  using Word = typename State::Word;
  auto& s = *static_cast<State*>(state);
  s.counter[0] = static_cast<Word>(1 + position / State::kWidth);
  s.output_index = static_cast<Word>(position % State::kWidth);
  if (s.output_index != 0) compute_block(s);
}

// Adds a number of blocks to the counter as one little-endian number, wrapping at its top.
template <class State>
void add_blocks(State& s, uint64_t blocks) {
  using Word = typename State::Word;
  uint64_t rest = blocks;
  bool carry = false;
  for (auto& word : s.counter) {
    const Word addend = static_cast<Word>(rest);
    if constexpr (sizeof(Word) < sizeof(uint64_t)) {
      rest >>= 8 * sizeof(Word);
    } else {
      rest = 0;
    }
    const Word before = word;
    word = static_cast<Word>(word + addend + (carry ? 1 : 0));
    carry = carry ? word <= before : word < before;
    if (rest == 0 && !carry) return;
  }
}

// Moves the engine on by n native words, leaving the state exactly as n draws leave it. Words still
// buffered from the current block keep their values when the move stays inside it (a key applied since
// then takes effect from the next block, as for draws). Landing on a block boundary leaves the block
// just finished in the buffer, as drawing its last word does.
template <class State>
void skip_words(void* state, uint64_t n) {
  using Word = typename State::Word;
  constexpr uint64_t kWidth = State::kWidth;
  auto& s = *static_cast<State*>(state);
  if (n == 0) return;
  const uint64_t taken = s.output_index;
  const uint64_t index = taken + n % kWidth;
  const uint64_t blocks = n / kWidth + index / kWidth;
  s.output_index = static_cast<Word>(index % kWidth);
  if (blocks == 0) {
    if (taken == 0) compute_block(s);
    return;
  }
  if (s.output_index != 0) {
    add_blocks(s, blocks);
    compute_block(s);
    return;
  }
  add_blocks(s, blocks - 1);
  compute_block(s);
  add_blocks(s, 1);
}

// Seeding: key (s, fmix(s + 1), ...), block 1 next, empty buffer. Replaces any key or key offset.
void seed_state_2x64(void* state, uint64_t seed) {
  auto& s = *static_cast<Threefry2x64State*>(state);
  s = Threefry2x64State{{1, 0}, {seed, fmix64(seed + 1)}, {0, 0}, 0};
}

void seed_state_2x32(void* state, uint64_t seed) {
  auto& s = *static_cast<Threefry2x32State*>(state);
  const auto seed32 = static_cast<uint32_t>(seed);
  s = Threefry2x32State{{1, 0}, {seed32, fmix32(seed32 + 1)}, {0, 0}, 0};
}

void seed_state_4x64(void* state, uint64_t seed) {
  auto& s = *static_cast<Threefry4x64State*>(state);
  s = Threefry4x64State{
      {1, 0, 0, 0}, {seed, fmix64(seed + 1), fmix64(seed + 2), fmix64(seed + 3)}, {0, 0, 0, 0}, 0};
}

// The engines' draw steps, each a function of its own for the conversions to inline.
uint64_t fry2x64_next64(void* state) {
  return native_draw<Threefry2x64State>(state);
}
uint32_t fry2x32_next32(void* state) {
  return native_draw<Threefry2x32State>(state);
}
uint64_t fry4x64_next64(void* state) {
  return native_draw<Threefry4x64State>(state);
}

// ---- Keys and key offsets ---------------------------------------------------------------------------

inline uint64_t fmix(uint64_t word) {
  return fmix64(word);
}
inline uint32_t fmix(uint32_t word) {
  return fmix32(word);
}

// A key is mixed into key word 1.
template <class State>
void apply_key(void* state, typename State::Word key) {
  static_cast<State*>(state)->key[1] ^= fmix(key);
}

// The key offset of FRY2X64 and FRY2X32 replaces the high counter word.
template <class State>
void replace_high_counter_word(void* state, typename State::Word offset) {
  static_cast<State*>(state)->counter[1] = fmix(offset);
}

// The key offset of FRY4X64 is mixed into key word 2; the counter stays as it is.
void mix_into_key_word2(void* state, uint64_t offset) {
  static_cast<Threefry4x64State*>(state)->key[2] ^= fmix64(offset);
}

}  // namespace

// ---- Registration -----------------------------------------------------------------------------------

void register_fry2x64(RngMethod* method, uint64_t) {
  constexpr const EngineRegistration& values = registration::kFry2x64;
  begin_registration(method, values);
  install_describe_and_dumps<values>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(values.state_bytes)>;
  method->key32 = native64::key32<apply_key<Threefry2x64State>>;
  method->key64 = native64::key64<apply_key<Threefry2x64State>>;
  method->key_double = native64::key_double<apply_key<Threefry2x64State>>;
  method->key_offset32 = native64::key_offset32<replace_high_counter_word<Threefry2x64State>>;
  method->key_offset64 = native64::key_offset64<replace_high_counter_word<Threefry2x64State>>;
  method->seek64 = seek<Threefry2x64State, uint64_t>;
  method->next32 = next32_high_half<fry2x64_next64>;
  method->next64 = fry2x64_next64;
  install_conversions64<fry2x64_next64>(method);
}

void register_fry2x32(RngMethod* method, uint64_t) {
  constexpr const EngineRegistration& values = registration::kFry2x32;
  begin_registration(method, values);
  install_describe_and_dumps<values>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(values.state_bytes)>;
  method->key32 = native32::key32<apply_key<Threefry2x32State>>;
  method->key64 = native32::key64<apply_key<Threefry2x32State>>;
  method->key_double = native32::key_double<apply_key<Threefry2x32State>>;
  method->key_offset32 = native32::key_offset32<replace_high_counter_word<Threefry2x32State>>;
  method->key_offset64 = native32::key_offset64<replace_high_counter_word<Threefry2x32State>>;
  method->seek32 = seek<Threefry2x32State, uint32_t>;
  method->next32 = fry2x32_next32;
  method->next64 = next64_two_draws<fry2x32_next32>;
  install_conversions32<fry2x32_next32>(method);
}

void register_fry4x64(RngMethod* method, uint64_t) {
  constexpr const EngineRegistration& values = registration::kFry4x64;
  begin_registration(method, values);
  install_describe_and_dumps<values>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(values.state_bytes)>;
  method->key32 = native64::key32<apply_key<Threefry4x64State>>;
  method->key64 = native64::key64<apply_key<Threefry4x64State>>;
  method->key_double = native64::key_double<apply_key<Threefry4x64State>>;
  method->key_offset32 = native64::key_offset32<mix_into_key_word2>;
  method->key_offset64 = native64::key_offset64<mix_into_key_word2>;
  method->seek64 = seek<Threefry4x64State, uint64_t>;
  method->next32 = next32_high_half<fry4x64_next64>;
  method->next64 = fry4x64_next64;
  install_conversions64<fry4x64_next64>(method);
}

// Seeding from an integer, without a zero test; stream set-up installs the seed slots over it.
void seed_state_fry2x64(void* state, uint64_t seed) {
  seed_state_2x64(state, seed);
}

void seed_state_fry2x32(void* state, uint64_t seed) {
  seed_state_2x32(state, seed);
}

void seed_state_fry4x64(void* state, uint64_t seed) {
  seed_state_4x64(state, seed);
}

bool threefry_skip(const RngMethod& method, void* state, uint64_t words) {
  if (method.next64 == fry2x64_next64) {
    skip_words<Threefry2x64State>(state, words);
  } else if (method.next32 == fry2x32_next32) {
    skip_words<Threefry2x32State>(state, words);
  } else if (method.next64 == fry4x64_next64) {
    skip_words<Threefry4x64State>(state, words);
  } else {
    return false;
  }
  return true;
}

// ---- State fields and checks -----------------------------------------------------------------------

namespace {

// Every counter, key and buffer is reachable (a key applied after a block leaves the buffer of the old
// key); the buffer index is below the width.
template <class State>
const char* check_threefry(const void* state) {
  const auto s = read_state<State>(state);
  if (s.output_index >= State::kWidth)
    return State::kWidth == 2 ? "output_index is outside 0..1" : "output_index is outside 0..3";
  return nullptr;
}

template <class State>
constexpr StateLayout threefry_layout() {
  return StateLayout{{QV_STATE_FIELD(State, counter), QV_STATE_FIELD(State, key),
                      QV_STATE_FIELD(State, output), QV_STATE_FIELD(State, output_index)},
                     check_threefry<State>};
}

}  // namespace

const StateLayout kStateFry2x64 = threefry_layout<Threefry2x64State>();
const StateLayout kStateFry2x32 = threefry_layout<Threefry2x32State>();
const StateLayout kStateFry4x64 = threefry_layout<Threefry4x64State>();

// ---- Bulk draws ------------------------------------------------------------------------------------

// The bulk uniform and the bulk native words take two whole blocks at a time while the buffer is empty
// and at least 2 Width values are wanted: both blocks computed side by side straight from the counter
// (their rounds are independent), every word converted as the scalar slot converts it, as long as none
// of the words is one that the slot would draw again. The state is then what the slot leaves after
// those words: the counter two blocks on, the second block in the buffer, the buffer empty. Everything
// else goes through the slot itself. The state is kept in a local for the run.
namespace {

// The uniform slot's conversion of a word, and the native draw's (the word as it is).
struct ToUniform {
  template <class Word>
  static bool usable(Word word) {
    return usable_as_is(word);
  }
  template <class Word>
  static double convert(Word word) {
    return uniform_of(word);
  }
};

struct AsDrawn {
  template <class Word>
  static bool usable(Word) {
    return true;
  }
  template <class Word>
  static Word convert(Word word) {
    return word;
  }
};

template <class State, class Conversion, auto Draw, class Out>
[[gnu::flatten]] void threefry_fill(void* state, Out* out, size_t count) {
  constexpr size_t kWidth = State::kWidth;
  State s;
  std::memcpy(&s, state, sizeof s);
  size_t done = 0;
  while (done < count) {
    if (s.output_index == 0) {
      done += fill_from_lanes<Conversion>(s.counter, s.key, s.output, out + done, count - done);
      if (done == count) break;
    }
    if (s.output_index == 0 && count - done >= 2 * kWidth) {
      State first = s;
      State second = s;
      increment_counter(second);
      compute_block(first);
      compute_block(second);
      bool usable = true;
      for (size_t i = 0; i < kWidth; ++i)
        usable = usable && Conversion::usable(first.output[i]) && Conversion::usable(second.output[i]);
      if (usable) {
        for (size_t i = 0; i < kWidth; ++i) {
          out[done + i] = Conversion::convert(first.output[i]);
          out[done + kWidth + i] = Conversion::convert(second.output[i]);
        }
        done += 2 * kWidth;
        s = second;
        increment_counter(s);
        continue;
      }
    }
    out[done++] = Draw(&s);
  }
  std::memcpy(state, &s, sizeof s);
}

template <class State, Next32Fn Next32, Next64Fn Next64, UniformFn Uniform>
constexpr BulkMethod threefry_bulk() {
  BulkMethod bulk = bulk_method<State, Next32, Next64, Uniform>();
  bulk.fill_uniform = threefry_fill<State, ToUniform, Uniform, double>;
  if constexpr (sizeof(typename State::Word) == sizeof(uint64_t))
    bulk.fill64 = threefry_fill<State, AsDrawn, native_draw<State>, uint64_t>;
  else
    bulk.fill32 = threefry_fill<State, AsDrawn, native_draw<State>, uint32_t>;
  return bulk;
}

}  // namespace

const BulkMethod kBulkFry2x64 = threefry_bulk<Threefry2x64State, next32_high_half<fry2x64_next64>,
                                              fry2x64_next64, u64_redraw<fry2x64_next64>>();
const BulkMethod kBulkFry2x32 = threefry_bulk<Threefry2x32State, fry2x32_next32,
                                              next64_two_draws<fry2x32_next32>, u32_redraw<fry2x32_next32>>();
const BulkMethod kBulkFry4x64 = threefry_bulk<Threefry4x64State, next32_high_half<fry4x64_next64>,
                                              fry4x64_next64, u64_redraw<fry4x64_next64>>();

}  // namespace qv
