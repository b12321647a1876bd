// RANUNI: the classic multiplicative congruential generator x = 397204094 x mod (2^31 - 1), one
// 31-bit value of state, a 32-bit seed and no key.
//
// Its values lie in 0 .. 2^31 - 2, so the 32-bit conversions divide by the modulus (or by 2^31 - 2)
// instead of scaling by 2^-32, which would leave them below 0.5. Each covers the range its name
// promises at 31-bit resolution:
//   uniform, u32_redraw  x / (2^31 - 1), redrawing while x = 0        (0,1)
//   u32_mid              (x + 0.5) / (2^31 - 1)                        (0,1)
//   u32_oc               (x + 1) / (2^31 - 1)                          (0,1]
//   u32_co               x / (2^31 - 1)                                [0,1)
//   u32_cc               x / (2^31 - 2)                                [0,1]
// x = 0 is a fixed point (seeds 2147483647 and 4294967294): after 99 zero draws uniform returns
// 1 / (2^31 - 1), the smallest value of its grid, so that it never leaves (0,1).
#include "qvalea/engines/ranuni.hpp"

#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/engine_table.h"
#include "engines/engine_type.h"
#include "engines/key_slots.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"

namespace qv {
namespace {

using Ranuni = qvalea::engines::ranuni;
using RanuniState = Ranuni::state_type;

static_assert(sizeof(RanuniState) == registration::kRanuni.storage);

constexpr double kModulusDouble = 2147483647.0;
constexpr double kModulusLessOne = 2147483646.0;

constexpr Next32Fn ranuni_next32 = next_of<Ranuni>;

double ranuni_uniform_native32(void* state) {
  return ranuni_next32(state) / kModulusDouble;
}

double ranuni_u32_redraw(void* state) {
  uint32_t x = ranuni_next32(state);
  for (int draws = 1; x == 0 && draws < kRedrawLimit; ++draws)
    x = ranuni_next32(state);
  return x == 0 ? 1.0 / kModulusDouble : x / kModulusDouble;
}

double ranuni_u32_mid(void* state) {
  return (ranuni_next32(state) + 0.5) / kModulusDouble;
}

double ranuni_u32_oc(void* state) {
  return (ranuni_next32(state) + 1.0) / kModulusDouble;
}

double ranuni_u32_co(void* state) {
  return ranuni_next32(state) / kModulusDouble;
}

double ranuni_u32_cc(void* state) {
  return ranuni_next32(state) / kModulusLessOne;
}

int32_t ranuni_seed_bytes(void*, const char*, int32_t length, int32_t) {
  return length <= 0 ? 0 : -1;
}

}  // namespace

void register_ranuni(RngMethod* method, uint64_t) {
  using registration::kRanuni;
  begin_registration(method, kRanuni);
  install_describe_and_dumps<kRanuni>(method);
  method->seed_bytes = ranuni_seed_bytes;
  method->next32 = ranuni_next32;
  method->next64 = next64_two_draws<ranuni_next32>;
  method->uniform_native32 = ranuni_uniform_native32;
  method->u32_redraw = ranuni_u32_redraw;
  method->u32_mid = ranuni_u32_mid;
  method->u32_oc = ranuni_u32_oc;
  method->u32_co = ranuni_u32_co;
  method->u32_cc = ranuni_u32_cc;
  method->uniform = method->u32_redraw;
  method->uniform_scaled = method->u32_co;
}

// Seeding from an integer, without a zero test; stream set-up installs the seed slots over it.
void seed_state_ranuni(void* state, uint64_t seed) {
  seed_state_of<Ranuni>(state, seed);
}

const StateLayout kStateRanuni = layout_of<Ranuni>();

// ---- Bulk draws ------------------------------------------------------------------------------------

const BulkMethod kBulkRanuni =
    bulk_method<RanuniState, ranuni_next32, next64_two_draws<ranuni_next32>, ranuni_u32_redraw>();

}  // namespace qv
