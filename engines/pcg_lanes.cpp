// The choice of PCG64I chain kernel by path, and the baseline's four scalar chains.
#include "engines/pcg_lanes.h"

#include "engines/pcg_lanes_kernels.h"
#include "engines/pcg_lanes_steps.h"

namespace qv {
namespace {

// Produces consecutive PCG64I outputs in bulk, with the kernel picked by SIMD path and four scalar
// chains for any other path. A caller rounds its count to pcg64_lane_words, then calls
// pcg64_lane_fill with the same path. The state each kernel returns is stored back, so successive
// fills continue one sequence.
constexpr size_t kBaselineChains = 4;

// Four chains in four named locals, so that they stay in registers.
uint64_t pcg64_scalar_chains(uint64_t state, uint64_t increment, uint64_t* out, size_t count) {
  uint64_t x0 = pcg64_steps_on(state, increment, 1);
  uint64_t x1 = pcg64_steps_on(state, increment, 2);
  uint64_t x2 = pcg64_steps_on(state, increment, 3);
  uint64_t x3 = pcg64_steps_on(state, increment, 4);
  // Entry 3 is four steps, so x0 goes from state 1 to 5 while x1 goes from 2 to 6.
  const uint64_t jump_multiplier = kPcg64Steps[kBaselineChains - 1].multiplier;
  const uint64_t jump_increment = kPcg64Steps[kBaselineChains - 1].increment_sum * increment;
  uint64_t last = x3;
  // A count of 6 would still write out[7], hence the multiple of four.
  for (size_t done = 0; done < count; done += kBaselineChains) {
    out[done] = Pcg64Core::output(x0);
    out[done + 1] = Pcg64Core::output(x1);
    out[done + 2] = Pcg64Core::output(x2);
    out[done + 3] = Pcg64Core::output(x3);
    // Taken before the jump: after four words this is state 4, while x3 moves on to 8.
    last = x3;
    x0 = x0 * jump_multiplier + jump_increment;
    x1 = x1 * jump_multiplier + jump_increment;
    x2 = x2 * jump_multiplier + jump_increment;
    x3 = x3 * jump_multiplier + jump_increment;
  }
  return last;
}

}  // namespace

size_t pcg64_lane_words(SimdPath path) {
  return path == SimdPath::kAvx512 ? kAvx512Pcg64Words
         : path == SimdPath::kAvx2 ? kAvx2Pcg64Words
                                   : kBaselineChains;
}

void pcg64_lane_fill(SimdPath path, uint64_t* state, uint64_t increment, uint64_t* out, size_t count) {
  // With no words the kernels would still return their last chain's starting state, four steps on
  // in the baseline.
  if (count == 0) return;
  if (path == SimdPath::kAvx512) {
    *state = pcg64_lanes_avx512(*state, increment, out, count);
  } else if (path == SimdPath::kAvx2) {
    *state = pcg64_lanes_avx2(*state, increment, out, count);
  } else {
    *state = pcg64_scalar_chains(*state, increment, out, count);
  }
}

}  // namespace qv
