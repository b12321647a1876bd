// MH3: one 64-bit word of state, replaced at every draw by its MurmurHash3 finaliser fmix64. A 64-bit
// seed, no key. fmix64 maps 0 to 0, so the engine is never left on zero: a seeding that would give 0
// (an automatic seed of 0, all-zero bytes) stores a fixed non-zero word instead.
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

struct Mh3State {
  uint64_t state;
};

static_assert(sizeof(Mh3State) == registration::kMh3.storage);

void keep_off_zero(Mh3State* st) {
  if (st->state == 0) st->state = kNonZeroReplacement;
}

uint64_t mh3_next64(void* state) {
  auto* st = static_cast<Mh3State*>(state);
  st->state = fmix64(st->state);
  return st->state;
}

void mh3_seed_state(void* state, uint64_t seed) {
  auto* st = static_cast<Mh3State*>(state);
  st->state = seed;
  keep_off_zero(st);
}

int32_t mh3_seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode) {
  const int32_t result = fill_state_bytes(state, 8, bytes, length, mode);
  if (result != 0) keep_off_zero(static_cast<Mh3State*>(state));
  return result;
}

const char* check_mh3(const void* state) {
  return read_state<Mh3State>(state).state == 0 ? "state is 0, a state the engine never leaves" : nullptr;
}

}  // namespace

const StateLayout kStateMh3{{QV_STATE_FIELD(Mh3State, state)}, check_mh3};

void register_mh3(RngMethod* method, uint64_t) {
  begin_registration(method, registration::kMh3);
  install_describe_and_dumps<registration::kMh3>(method);
  method->seed_bytes = mh3_seed_bytes;
  method->next32 = next32_high_half<mh3_next64>;
  method->next64 = mh3_next64;
  install_conversions64<mh3_next64>(method);
}

// Seeding from an integer, without a zero test; stream set-up installs the seed slots over it.
void seed_state_mh3(void* state, uint64_t seed) {
  mh3_seed_state(state, seed);
}

// ---- Bulk draws ------------------------------------------------------------------------------------

const BulkMethod kBulkMh3 =
    bulk_method<Mh3State, next32_high_half<mh3_next64>, mh3_next64, u64_redraw<mh3_next64>>();

}  // namespace qv
