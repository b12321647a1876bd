// RDRAND: every value comes from the processor's hardware random-number instruction. No state, no
// seed, no key; the sequence cannot be repeated. The availability test is made before every single
// draw and an unavailable draw is 0; the hardware draws themselves give 0 after a bounded number of
// failing instructions.
//
// All conversions are the common ones over these draws, so without the hardware the bounded ones
// return their value for 0. The stream's uniform (u64_redraw) gives up after 99 unusable words and
// returns 2^-64 for 0 (the largest double below 1 for a word rounding to 1.0), so a generator that
// answers nothing cannot hold a caller for ever.
#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/engine_table.h"
#include "engines/hardware.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"

namespace qv {
namespace {

uint32_t rdrand_next32(void*) {
  return hw_available() == 1 ? hw_draw32() : 0;
}

uint64_t rdrand_next64(void*) {
  return hw_available() == 1 ? hw_draw64() : 0;
}

void rdrand_dump32(const uint32_t*, int32_t) {}
void rdrand_dump64(const uint64_t*, int32_t) {}
int32_t rdrand_seed_bytes(void*, const char*, int32_t, int32_t) {
  return 0;
}
int32_t rdrand_seed32(void*, uint32_t) {
  return 0;
}
int32_t rdrand_seed64(void*, uint64_t) {
  return 0;
}
int32_t rdrand_seed_double(void*, double) {
  return 0;
}

}  // namespace

void register_rdrand(RngMethod* method, uint64_t) {
  begin_registration(method, registration::kRdrand);
  method->describe = describe<registration::kRdrand>;
  method->dump32 = rdrand_dump32;
  method->dump64 = rdrand_dump64;
  method->seed_bytes = rdrand_seed_bytes;
  method->seed32 = rdrand_seed32;
  method->seed64 = rdrand_seed64;
  method->seed_double = rdrand_seed_double;
  method->next32 = rdrand_next32;
  method->next64 = rdrand_next64;
  install_conversions32<rdrand_next32>(method);
  install_conversions64<rdrand_next64>(method);  // uniform and uniform_scaled from the 64-bit family
  method->u64_redraw = u64_redraw<rdrand_next64>;
  method->uniform = method->u64_redraw;
}

const BulkMethod kBulkRdrand{rdrand_next32,
                             rdrand_next64,
                             u64_redraw<rdrand_next64>,
                             fill_each<rdrand_next32, uint32_t>,
                             fill_each<rdrand_next64, uint64_t>,
                             fill_each<u64_redraw<rdrand_next64>, double>};

// The hardware engine keeps no state.
const StateLayout kStateRdrand{{}, nullptr};

}  // namespace qv
