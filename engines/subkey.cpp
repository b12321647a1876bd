// SUBKEY32 and SUBKEY64: every step subtracts the key k from the value s (wrapping), so the outputs
// are s - k, s - 2k, ... The seed sets s, the key sets k; neither touches the other.
//
// With k = 0 the value never changes, so a redraw cannot help. The stream's uniform is therefore
// bounded on both engines and never leaves (0,1):
// - SUBKEY32 (u32_redraw): after 99 zero outputs it returns 2^-32. With k != 0 two zeros never follow
//   each other, so only k = 0 with s = 0 reaches that bound.
// - SUBKEY64 (u64_redraw): after 1026 unusable outputs (0, or from 2^64 - 1024 up, which rounds to
//   1.0) it returns 2^-64 for 0 and the largest double below 1 otherwise. Those 1025 values lie
//   together, so a non-zero key (at worst 1 or -1) leaves them after at most 1025 steps and only
//   k = 0 reaches the bound.
#include "qvalea/engines/subkey.hpp"

#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/counter_rules.h"
#include "engines/engine_core.h"
#include "engines/engine_table.h"
#include "engines/engine_type.h"
#include "engines/key_slots.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"

namespace qv {
namespace {

template <class Word>
using SubkeyCore = qvalea::engines::subkey<Word>;
using Subkey32State = SubkeyCore<uint32_t>::state_type;
using Subkey64State = SubkeyCore<uint64_t>::state_type;

static_assert(sizeof(Subkey32State) == registration::kSubkey32.storage);
static_assert(sizeof(Subkey64State) == registration::kSubkey64.storage);
static_assert(sizeof(Subkey32State::s) == registration::kSubkey32.state_bytes);
static_assert(sizeof(Subkey64State::s) == registration::kSubkey64.state_bytes);

// One more than the longest run of unusable 64-bit outputs under a non-zero key.
constexpr int kSubkey64RedrawLimit = 1026;

// The engine type's step and key over the untyped state, functions of this file's own so that the
// slots made from them stay internal.
template <class Word>
Word subtract_key(void* state) {
  return next_of<SubkeyCore<Word>>(state);
}

template <class Word>
void set_key(void* state, Word key) {
  SubkeyCore<Word>::key(*static_cast<typename SubkeyCore<Word>::state_type*>(state), key);
}

// A 64-bit key to SUBKEY32 sets its low half, even when that is 0.
int32_t subkey32_key64(void* state, uint64_t key) {
  if (key == 0) return 0;
  set_key<uint32_t>(state, static_cast<uint32_t>(key));
  return 1;
}

// A key given as a double is set even when it truncates to 0.
template <class Word>
int32_t key_double(void* state, double value) {
  uint64_t key;
  if (!key_from_double(value, static_cast<int32_t>(8 * sizeof(Word)), &key)) return 0;
  set_key<Word>(state, static_cast<Word>(key));
  return 1;
}

}  // namespace

namespace {

// Both engines' records: the key slots of their width (a key given as a double, and for SUBKEY32 a
// 64-bit key, set as above), the draws and conversions, and the bounded redraw as the uniform.
template <class Word, const EngineRegistration& Values>
void register_subkey(RngMethod* method) {
  begin_typed_registration<Values>(method);
  install_key_slots<Word, set_key<Word>>(method);
  if constexpr (sizeof(Word) == sizeof(uint32_t)) method->key64 = subkey32_key64;
  method->key_double = key_double<Word>;
  install_native_draws<subtract_key<Word>>(method);
  if constexpr (sizeof(Word) == sizeof(uint32_t)) {
    method->u32_redraw = u32_redraw_open<subtract_key<Word>>;
    method->uniform = method->u32_redraw;
  } else {
    method->u64_redraw = u64_redraw_bounded<subtract_key<Word>, kSubkey64RedrawLimit>;
    method->uniform = method->u64_redraw;
  }
}

}  // namespace

QV_DEFINE_ENGINE_ROUTINES(subkey32, (register_subkey<uint32_t, registration::kSubkey32>),
                          SubkeyCore<uint32_t>)
QV_DEFINE_ENGINE_ROUTINES(subkey64, (register_subkey<uint64_t, registration::kSubkey64>),
                          SubkeyCore<uint64_t>)

const StateLayout kStateSubkey32 = layout_of<SubkeyCore<uint32_t>>();
const StateLayout kStateSubkey64 = layout_of<SubkeyCore<uint64_t>>();

// ---- Bulk draws ------------------------------------------------------------------------------------

const BulkMethod kBulkSubkey32 =
    bulk_method<Subkey32State, subtract_key<uint32_t>, next64_two_draws<subtract_key<uint32_t>>,
                u32_redraw_open<subtract_key<uint32_t>>>();
const BulkMethod kBulkSubkey64 =
    bulk_method<Subkey64State, next32_high_half<subtract_key<uint64_t>>, subtract_key<uint64_t>,
                u64_redraw_bounded<subtract_key<uint64_t>, kSubkey64RedrawLimit>>();

}  // namespace qv
