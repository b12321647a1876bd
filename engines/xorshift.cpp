// The xorshift family: XOR64 (xorshift64*), XOR128 (xorshift128+), XOR1024 (xorshift1024*),
// XOR4096 (xorshift4096*) and XORGENS (Brent's xorgens, 4096 bits and a Weyl sequence). All have
// 64-bit output, a 64-bit seed and no key; next32 is the top half of the 64-bit output.
#include "engines/bulk.h"
#include "engines/byte_fill.h"
#include "engines/conversions.h"
#include "engines/engine_table.h"
#include "engines/key_hash.h"
#include "engines/key_slots.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"

namespace qv {
namespace {

// ---- States ------------------------------------------------------------------------------------------

struct Xor64State {
  uint64_t s;
};

struct Xor128State {
  uint64_t s0;
  uint64_t s1;
};

struct Xor1024State {
  uint64_t w[16];
  int32_t p;
};

struct Xor4096State {
  uint64_t w[64];
  int32_t p;
};

struct XorgensState {
  uint64_t x[64];
  uint64_t w;  // Weyl word
  int32_t i;
};

static_assert(sizeof(Xor64State) == registration::kXor64.storage);
static_assert(sizeof(Xor128State) == registration::kXor128.storage);
static_assert(sizeof(Xor1024State) == registration::kXor1024.storage);
static_assert(sizeof(Xor4096State) == registration::kXor4096.storage);
static_assert(sizeof(XorgensState) == registration::kXorgens.storage);

constexpr uint64_t kXor64Multiplier = 0x2545f4914f6cdd1dULL;
constexpr uint64_t kXor1024Multiplier = 0x106689d45497fdb5ULL;
constexpr uint64_t kXor4096Multiplier = 0x74321163eec4a005ULL;
constexpr uint64_t kWeylIncrement = 0x61c8864680b583ebULL;

// ---- XOR64 -------------------------------------------------------------------------------------------

uint64_t xor64_next64(void* state) {
  auto* st = static_cast<Xor64State*>(state);
  uint64_t s = st->s;
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  st->s = s;
  return s * kXor64Multiplier;
}

// The single word is the seed; an automatic seed of 0 would leave it on its fixed point.
void xor64_seed_state(void* state, uint64_t seed) {
  static_cast<Xor64State*>(state)->s = seed != 0 ? seed : kNonZeroReplacement;
}

// ---- XOR128 ------------------------------------------------------------------------------------------

// The vectoriser would merge the stores of s0 and s1 into one 128-bit store, from which the next
// draw's two 64-bit loads cannot be forwarded: they would wait for the store to complete. The empty
// asm between the stores (it emits nothing) keeps them two 64-bit stores; a state held in registers
// (the bulk draws) is not affected by it.
uint64_t xor128_next64(void* state) {
  auto* st = static_cast<Xor128State*>(state);
  uint64_t a = st->s0;
  const uint64_t b = st->s1;
  a ^= a << 23;
  const uint64_t s1 = a ^ b ^ (a >> 17) ^ (b >> 26);
  st->s0 = b;
  asm("" ::: "memory");
  st->s1 = s1;
  return s1 + b;
}

void xor128_seed_state(void* state, uint64_t seed) {
  auto* st = static_cast<Xor128State*>(state);
  st->s0 = seed;
  st->s1 = fmix64(seed + 1);
}

// ---- XOR1024 and XOR4096 -----------------------------------------------------------------------------

uint64_t xor1024_next64(void* state) {
  auto* st = static_cast<Xor1024State*>(state);
  const int32_t p = st->p & 15;  // masked before use, whatever the state holds
  const uint64_t z = st->w[p];
  st->p = (p + 1) & 15;
  uint64_t y = st->w[st->p];
  y ^= y << 31;
  st->w[st->p] = y ^ z ^ (y >> 11) ^ (z >> 30);
  return st->w[st->p] * kXor1024Multiplier;
}

uint64_t xor4096_next64(void* state) {
  auto* st = static_cast<Xor4096State*>(state);
  const int32_t p = st->p & 63;  // masked before use, whatever the state holds
  const uint64_t z = st->w[p];
  st->p = (p + 1) & 63;
  uint64_t y = st->w[st->p];
  y ^= y << 25;
  st->w[st->p] = y ^ z ^ (y >> 3) ^ (z >> 49);
  return st->w[st->p] * kXor4096Multiplier;
}

// Word 0 is the seed, word k the finaliser of seed + k; the index starts at 0.
template <class State, int Words>
void word_array_seed_state(void* state, uint64_t seed) {
  auto* st = static_cast<State*>(state);
  st->p = 0;
  st->w[0] = seed;
  for (int k = 1; k < Words; ++k)
    st->w[k] = fmix64(seed + static_cast<uint64_t>(k));
}

// ---- XORGENS -----------------------------------------------------------------------------------------

// The recurrence of one step on x[i], without the Weyl word.
void xorgens_update(XorgensState* st, int32_t i) {
  uint64_t t = st->x[i];
  uint64_t v = st->x[(i + 11) & 63];
  t ^= t << 33;
  t ^= t >> 26;
  v ^= v << 27;
  v ^= v >> 29;
  st->x[i] = t ^ v;
}

uint64_t xorgens_next64(void* state) {
  auto* st = static_cast<XorgensState*>(state);
  st->i = ((st->i & 63) + 1) & 63;  // masked before use, whatever the state holds
  xorgens_update(st, st->i);
  st->w += kWeylIncrement;
  return st->x[st->i] + (st->w ^ (st->w >> 27));
}

uint64_t xorgens_seed_shifts(uint64_t v) {
  v ^= v << 10;
  v ^= v >> 15;
  v ^= v << 4;
  v ^= v >> 13;
  return v;
}

// The xorgens initialisation with 64 words and lag 53: 64 discarded shift rounds, the words from
// further rounds plus the Weyl sequence, then 256 updates to mix them.
void xorgens_seed_state(void* state, uint64_t seed) {
  auto* st = static_cast<XorgensState*>(state);
  uint64_t v = seed;
  for (int k = 0; k < 64; ++k)
    v = xorgens_seed_shifts(v);
  uint64_t w = v;
  for (int k = 0; k < 64; ++k) {
    v = xorgens_seed_shifts(v);
    w += kWeylIncrement;
    st->x[k] = v + w;
  }
  int32_t i = 63;
  for (int k = 0; k < 256; ++k) {
    i = (i + 1) & 63;
    xorgens_update(st, i);
  }
  st->i = i;
  st->w = w;
}

int32_t xorgens_seed_bytes(void*, const char*, int32_t length, int32_t) {
  return length <= 0 ? 0 : -1;
}

// ---- Shared slots ------------------------------------------------------------------------------------

// The byte fill over the generator words (the index is kept). An all-zero result would make every
// output 0 and uniform redraw for ever, so it is replaced by a fixed non-zero first word.
template <int Words>
int32_t word_seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode) {
  const int32_t result = fill_state_bytes(state, 8 * Words, bytes, length, mode);
  if (result == 0) return 0;
  auto* words = static_cast<uint64_t*>(state);
  bool all_zero = true;
  for (int k = 0; k < Words; ++k)
    all_zero = all_zero && words[k] == 0;
  if (all_zero) words[0] = kNonZeroReplacement;
  return result;
}

template <const EngineRegistration& Values, Next64Fn Next64, void (*SeedState)(void*, uint64_t),
          SeedBytesFn SeedBytes>
void register_xorshift(RngMethod* method) {
  begin_registration(method, Values);
  install_describe_and_dumps<Values>(method);
  method->seed_bytes = SeedBytes;
  method->next32 = next32_high_half<Next64>;
  method->next64 = Next64;
  install_conversions64<Next64>(method);
}

}  // namespace

void register_xor64(RngMethod* method, uint64_t) {
  register_xorshift<registration::kXor64, xor64_next64, xor64_seed_state, word_seed_bytes<1>>(method);
}

void register_xor128(RngMethod* method, uint64_t) {
  register_xorshift<registration::kXor128, xor128_next64, xor128_seed_state, word_seed_bytes<2>>(method);
}

void register_xor1024(RngMethod* method, uint64_t) {
  register_xorshift<registration::kXor1024, xor1024_next64, word_array_seed_state<Xor1024State, 16>,
                    word_seed_bytes<16>>(method);
}

void register_xor4096(RngMethod* method, uint64_t) {
  register_xorshift<registration::kXor4096, xor4096_next64, word_array_seed_state<Xor4096State, 64>,
                    word_seed_bytes<64>>(method);
}

void register_xorgens(RngMethod* method, uint64_t) {
  register_xorshift<registration::kXorgens, xorgens_next64, xorgens_seed_state, xorgens_seed_bytes>(method);
}

// Seeding from an integer, without a zero test; stream set-up installs the seed slots over it.
void seed_state_xor64(void* state, uint64_t seed) {
  xor64_seed_state(state, seed);
}

void seed_state_xor128(void* state, uint64_t seed) {
  xor128_seed_state(state, seed);
}

void seed_state_xor1024(void* state, uint64_t seed) {
  word_array_seed_state<Xor1024State, 16>(state, seed);
}

void seed_state_xor4096(void* state, uint64_t seed) {
  word_array_seed_state<Xor4096State, 64>(state, seed);
}

void seed_state_xorgens(void* state, uint64_t seed) {
  xorgens_seed_state(state, seed);
}

// ---- State fields and checks -------------------------------------------------------------------------

namespace {

// The word arrays are never all zero: that is a fixed point of every xorshift step, which seeding never
// gives and no step can reach.
const char* check_xor64(const void* state) {
  return read_state<Xor64State>(state).s == 0 ? "s is 0, a state the engine never leaves" : nullptr;
}

const char* check_xor128(const void* state) {
  const auto s = read_state<Xor128State>(state);
  return s.s0 == 0 && s.s1 == 0 ? "s0 and s1 are both 0, a state the engine never leaves" : nullptr;
}

template <class State, int Words>
const char* check_word_array(const void* state) {
  const auto s = read_state<State>(state);
  if (s.p < 0 || s.p >= Words) return Words == 16 ? "p is outside 0..15" : "p is outside 0..63";
  if (all_zero(s.w, Words)) return "w is all 0, a state the engine never leaves";
  return nullptr;
}

const char* check_xorgens(const void* state) {
  const auto s = read_state<XorgensState>(state);
  if (s.i < 0 || s.i > 63) return "i is outside 0..63";
  if (all_zero(s.x, 64)) return "x is all 0, a state the engine never leaves";
  return nullptr;
}

}  // namespace

const StateLayout kStateXor64{{QV_STATE_FIELD(Xor64State, s)}, check_xor64};
const StateLayout kStateXor128{{QV_STATE_FIELD(Xor128State, s0), QV_STATE_FIELD(Xor128State, s1)},
                               check_xor128};
const StateLayout kStateXor1024{{QV_STATE_FIELD(Xor1024State, w), QV_STATE_FIELD(Xor1024State, p)},
                                check_word_array<Xor1024State, 16>};
const StateLayout kStateXor4096{{QV_STATE_FIELD(Xor4096State, w), QV_STATE_FIELD(Xor4096State, p)},
                                check_word_array<Xor4096State, 64>};
const StateLayout kStateXorgens{
    {QV_STATE_FIELD(XorgensState, x), QV_STATE_FIELD(XorgensState, w), QV_STATE_FIELD(XorgensState, i)},
    check_xorgens};

// ---- Bulk draws ------------------------------------------------------------------------------------

namespace {

// The bulk draws' view of XOR1024 and XOR4096: the index in a local, and the word the last step wrote
// (the next step's z) in a register instead of read back from the array it was just stored to.
template <class State, int Words>
struct WordArrayCursor {
  uint64_t* w;
  int32_t p;
  uint64_t last;
  explicit WordArrayCursor(void* state)
      : w(static_cast<State*>(state)->w), p(static_cast<State*>(state)->p & (Words - 1)), last(w[p]) {}
  void store(void* state) const { static_cast<State*>(state)->p = p; }
};

// xor1024_next64 and xor4096_next64 on a cursor, with the same shifts.
template <class State, int Words, int A, int B, int C, uint64_t Multiplier>
[[gnu::always_inline]] inline uint64_t cursor_next64(void* cursor) {
  auto& c = *static_cast<WordArrayCursor<State, Words>*>(cursor);
  const uint64_t z = c.last;
  c.p = (c.p + 1) & (Words - 1);
  uint64_t y = c.w[c.p];
  y ^= y << A;
  c.last = y ^ z ^ (y >> B) ^ (z >> C);
  c.w[c.p] = c.last;
  return c.last * Multiplier;
}

// XORGENS on a cursor: the index and the Weyl word in locals.
struct XorgensCursor {
  XorgensState* s;
  int32_t i;
  uint64_t w;
  explicit XorgensCursor(void* state) : s(static_cast<XorgensState*>(state)), i(s->i & 63), w(s->w) {}
  void store(void*) const {
    s->i = i;
    s->w = w;
  }
};

[[gnu::always_inline]] inline uint64_t xorgens_cursor_next64(void* cursor) {
  auto& c = *static_cast<XorgensCursor*>(cursor);
  c.i = (c.i + 1) & 63;
  xorgens_update(c.s, c.i);
  c.w += kWeylIncrement;
  return c.s->x[c.i] + (c.w ^ (c.w >> 27));
}

template <class State, Next64Fn Next64>
constexpr BulkMethod xorshift_bulk() {
  return bulk_method<State, next32_high_half<Next64>, Next64, u64_redraw<Next64>>();
}

// The table of an engine whose bulk draws go through Cursor and its step CursorNext64.
template <class Cursor, Next64Fn Next64, Next64Fn CursorNext64>
constexpr BulkMethod cursor_bulk() {
  return BulkMethod{next32_high_half<Next64>,
                    Next64,
                    u64_redraw<Next64>,
                    fill_through<Cursor, next32_high_half<CursorNext64>, uint32_t>,
                    fill_through<Cursor, CursorNext64, uint64_t>,
                    fill_through<Cursor, u64_redraw<CursorNext64>, double>};
}

using Xor1024Cursor = WordArrayCursor<Xor1024State, 16>;
using Xor4096Cursor = WordArrayCursor<Xor4096State, 64>;

}  // namespace

const BulkMethod kBulkXor64 = xorshift_bulk<Xor64State, xor64_next64>();
const BulkMethod kBulkXor128 = xorshift_bulk<Xor128State, xor128_next64>();
const BulkMethod kBulkXor1024 =
    cursor_bulk<Xor1024Cursor, xor1024_next64,
                cursor_next64<Xor1024State, 16, 31, 11, 30, kXor1024Multiplier>>();
const BulkMethod kBulkXor4096 = cursor_bulk<Xor4096Cursor, xor4096_next64,
                                            cursor_next64<Xor4096State, 64, 25, 3, 49, kXor4096Multiplier>>();
const BulkMethod kBulkXorgens = cursor_bulk<XorgensCursor, xorgens_next64, xorgens_cursor_next64>();

}  // namespace qv
