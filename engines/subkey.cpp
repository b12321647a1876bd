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
using Subkey32State = qvalea::engines::subkey32::state_type;
using Subkey64State = qvalea::engines::subkey64::state_type;

static_assert(sizeof(Subkey32State) == registration::kSubkey32.storage);
static_assert(sizeof(Subkey64State) == registration::kSubkey64.storage);
static_assert(sizeof(Subkey32State::s) == registration::kSubkey32.state_bytes);
static_assert(sizeof(Subkey64State::s) == registration::kSubkey64.state_bytes);

// One more than the longest run of unusable 64-bit outputs under a non-zero key.
constexpr int kSubkey64RedrawLimit = 1026;

// The engine type's step, seeding and key over the untyped state.
template <class Word>
constexpr auto subtract_key = next_of<SubkeyCore<Word>>;
template <class Word>
constexpr auto seed_state = seed_state_of<SubkeyCore<Word>>;
template <class Word>
constexpr auto set_key = key_of<SubkeyCore<Word>>;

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

void register_subkey32(RngMethod* method, uint64_t) {
  using registration::kSubkey32;
  begin_registration(method, kSubkey32);
  install_describe_and_dumps<kSubkey32>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(kSubkey32.state_bytes)>;
  method->key32 = native32::key32<set_key<uint32_t>>;
  method->key64 = subkey32_key64;
  method->key_double = key_double<uint32_t>;
  method->next32 = subtract_key<uint32_t>;
  method->next64 = next64_two_draws<subtract_key<uint32_t>>;
  install_conversions32<subtract_key<uint32_t>>(method);
  method->u32_redraw = u32_redraw_open<subtract_key<uint32_t>>;
  method->uniform = method->u32_redraw;
}

void register_subkey64(RngMethod* method, uint64_t) {
  using registration::kSubkey64;
  begin_registration(method, kSubkey64);
  install_describe_and_dumps<kSubkey64>(method);
  method->seed_bytes = seed_bytes<static_cast<int32_t>(kSubkey64.state_bytes)>;
  method->key32 = native64::key32<set_key<uint64_t>>;
  method->key64 = native64::key64<set_key<uint64_t>>;
  method->key_double = key_double<uint64_t>;
  method->next32 = next32_high_half<subtract_key<uint64_t>>;
  method->next64 = subtract_key<uint64_t>;
  install_conversions64<subtract_key<uint64_t>>(method);
  method->u64_redraw = u64_redraw_bounded<subtract_key<uint64_t>, kSubkey64RedrawLimit>;
  method->uniform = method->u64_redraw;
}

// Seeding from an integer, without a zero test; stream set-up installs the seed slots over it.
void seed_state_subkey32(void* state, uint64_t seed) {
  seed_state<uint32_t>(state, seed);
}

void seed_state_subkey64(void* state, uint64_t seed) {
  seed_state<uint64_t>(state, seed);
}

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
