// The module's xorshift engines XOR64, XOR128, XOR1024, XOR4096 and XORGENS over their engine types
// (qvalea/engines/xorshift.hpp): registration, byte seeding, state fields and bulk draws. next32 is the
// top half of the 64-bit output.
#include "qvalea/engines/xorshift.hpp"

#include "engines/bulk.h"
#include "engines/byte_fill.h"
#include "engines/conversions.h"
#include "engines/engine_core.h"
#include "engines/engine_table.h"
#include "engines/engine_type.h"
#include "engines/key_hash.h"
#include "engines/key_slots.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"

namespace qv {
namespace {

// ---- The engine types and their steps over the untyped state ------------------------------------------

using Xor64 = qvalea::engines::xor64;
using Xor128 = qvalea::engines::xor128;
using Xor1024 = qvalea::engines::xor1024;
using Xor4096 = qvalea::engines::xor4096;
using Xorgens = qvalea::engines::xorgens;
using XorgensState = Xorgens::state_type;

static_assert(sizeof(Xor64::state_type) == registration::kXor64.storage);
static_assert(sizeof(Xor128::state_type) == registration::kXor128.storage);
static_assert(sizeof(Xor1024::state_type) == registration::kXor1024.storage);
static_assert(sizeof(Xor4096::state_type) == registration::kXor4096.storage);
static_assert(sizeof(XorgensState) == registration::kXorgens.storage);

constexpr Next64Fn xor64_next64 = next_of<Xor64>;
constexpr Next64Fn xor128_next64 = next_of<Xor128>;
constexpr Next64Fn xor1024_next64 = next_of<Xor1024>;
constexpr Next64Fn xor4096_next64 = next_of<Xor4096>;
constexpr Next64Fn xorgens_next64 = next_of<Xorgens>;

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

template <const EngineRegistration& Values, Next64Fn Next64, SeedBytesFn SeedBytes>
void register_xorshift(RngMethod* method) {
  begin_registration(method, Values);
  install_describe_and_dumps<Values>(method);
  method->seed_bytes = SeedBytes;
  install_native_draws<Next64>(method);
}

}  // namespace

QV_DEFINE_ENGINE_ROUTINES(xor64, (register_xorshift<registration::kXor64, xor64_next64, word_seed_bytes<1>>),
                          Xor64)
QV_DEFINE_ENGINE_ROUTINES(xor128,
                          (register_xorshift<registration::kXor128, xor128_next64, word_seed_bytes<2>>),
                          Xor128)
QV_DEFINE_ENGINE_ROUTINES(xor1024,
                          (register_xorshift<registration::kXor1024, xor1024_next64, word_seed_bytes<16>>),
                          Xor1024)
QV_DEFINE_ENGINE_ROUTINES(xor4096,
                          (register_xorshift<registration::kXor4096, xor4096_next64, word_seed_bytes<64>>),
                          Xor4096)
QV_DEFINE_ENGINE_ROUTINES(xorgens,
                          (register_xorshift<registration::kXorgens, xorgens_next64, xorgens_seed_bytes>),
                          Xorgens)

// ---- State fields and checks -------------------------------------------------------------------------

const StateLayout kStateXor64 = layout_of<Xor64>();
const StateLayout kStateXor128 = layout_of<Xor128>();
const StateLayout kStateXor1024 = layout_of<Xor1024>();
const StateLayout kStateXor4096 = layout_of<Xor4096>();
const StateLayout kStateXorgens = layout_of<Xorgens>();

// ---- Bulk draws ------------------------------------------------------------------------------------

namespace {

// The bulk draws' view of XOR1024 and XOR4096: the index in a local, and the word the last step wrote
// (the next step's z) in a register instead of read back from the array it was just stored to.
template <class Rule>
struct WordArrayCursor {
  using State = typename Rule::state_type;
  uint64_t* w;
  int32_t p;
  uint64_t last;
  explicit WordArrayCursor(void* state)
      : w(static_cast<State*>(state)->w), p(static_cast<State*>(state)->p & (Rule::words - 1)), last(w[p]) {}
  void store(void* state) const { static_cast<State*>(state)->p = p; }
};

// word_array_next64 on a cursor.
template <class Rule>
[[gnu::always_inline]] inline uint64_t cursor_next64(void* cursor) {
  auto& c = *static_cast<WordArrayCursor<Rule>*>(cursor);
  const uint64_t z = c.last;
  c.p = (c.p + 1) & (Rule::words - 1);
  uint64_t y = c.w[c.p];
  y ^= y << Rule::shift_a;
  c.last = y ^ z ^ (y >> Rule::shift_b) ^ (z >> Rule::shift_c);
  c.w[c.p] = c.last;
  return c.last * Rule::multiplier;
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
  Xorgens::update(c.s->x, c.i);
  c.w += Xorgens::weyl_increment;
  return c.s->x[c.i] + (c.w ^ (c.w >> 27));
}

template <class State, Next64Fn Next64>
constexpr BulkMethod xorshift_bulk() {
  return bulk_method<State, next32_high_half<Next64>, Next64, u64_redraw<Next64>>();
}

// The table of an engine whose bulk draws go through Cursor and its step CursorNext64.
template <class Cursor, Next64Fn Next64, Next64Fn CursorNext64>
constexpr BulkMethod cursor_bulk() {
  return table_of<next32_high_half<Next64>, Next64, u64_redraw<Next64>>(
      fill_through<Cursor, next32_high_half<CursorNext64>, uint32_t>,
      fill_through<Cursor, CursorNext64, uint64_t>, fill_through<Cursor, u64_redraw<CursorNext64>, double>);
}

}  // namespace

const BulkMethod kBulkXor64 = xorshift_bulk<Xor64::state_type, xor64_next64>();
const BulkMethod kBulkXor128 = xorshift_bulk<Xor128::state_type, xor128_next64>();
const BulkMethod kBulkXor1024 =
    cursor_bulk<WordArrayCursor<Xor1024>, xor1024_next64, cursor_next64<Xor1024>>();
const BulkMethod kBulkXor4096 =
    cursor_bulk<WordArrayCursor<Xor4096>, xor4096_next64, cursor_next64<Xor4096>>();
const BulkMethod kBulkXorgens = cursor_bulk<XorgensCursor, xorgens_next64, xorgens_cursor_next64>();

}  // namespace qv
