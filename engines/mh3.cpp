// MH3: one 64-bit word of state, replaced at every draw by its MurmurHash3 finaliser fmix64. A 64-bit
// seed, no key. fmix64 maps 0 to 0, so the engine is never left on zero: a seeding that would give 0
// (an automatic seed of 0, all-zero bytes) stores a fixed non-zero word instead.
#include "qvalea/engines/mh3.hpp"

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

using Mh3 = qvalea::engines::mh3;
using Mh3State = Mh3::state_type;

static_assert(sizeof(Mh3State) == registration::kMh3.storage);

void keep_off_zero(Mh3State* st) {
  if (st->state == 0) st->state = kNonZeroReplacement;
}

constexpr Next64Fn mh3_next64 = next_of<Mh3>;

int32_t mh3_seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode) {
  const int32_t result = fill_state_bytes(state, 8, bytes, length, mode);
  if (result != 0) keep_off_zero(static_cast<Mh3State*>(state));
  return result;
}

}  // namespace

const StateLayout kStateMh3 = layout_of<Mh3>();

void register_mh3(RngMethod* method, uint64_t) {
  begin_registration(method, registration::kMh3);
  install_describe_and_dumps<registration::kMh3>(method);
  method->seed_bytes = mh3_seed_bytes;
  install_native_draws<mh3_next64>(method);
}

// Seeding from an integer, without a zero test; stream set-up installs the seed slots over it.
void seed_state_mh3(void* state, uint64_t seed) {
  seed_state_of<Mh3>(state, seed);
}

// ---- Bulk draws ------------------------------------------------------------------------------------

const BulkMethod kBulkMh3 =
    bulk_method<Mh3State, next32_high_half<mh3_next64>, mh3_next64, u64_redraw<mh3_next64>>();

}  // namespace qv
