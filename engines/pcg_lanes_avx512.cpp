// PCG64I chains in AVX-512: eight 64-bit lanes per vector, four vectors per step, AVX-512DQ's 64-bit
// multiply. Compiled with -mavx512f -mavx512dq; called only where the processor has both.
#include "engines/pcg_lanes_kernel.h"
#include "engines/pcg_lanes_kernels.h"

namespace qv {

uint64_t pcg64_lanes_avx512(uint64_t state, uint64_t increment, uint64_t* out, size_t count) {
  using U64x8 = uint64_t __attribute__((vector_size(64)));
  return pcg64_lanes<U64x8, 8, static_cast<int>(kAvx512Pcg64Words / 8)>(state, increment, out, count);
}

}  // namespace qv
