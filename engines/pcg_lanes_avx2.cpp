// PCG64I chains in AVX2: four 64-bit lanes per vector, four vectors per step. AVX2 has no 64-bit
// multiply; the compiler builds it from 32-bit ones. Compiled with -mavx2; called only where the
// processor has AVX2.
#include "engines/pcg_lanes_kernel.h"
#include "engines/pcg_lanes_kernels.h"

namespace qv {

uint64_t pcg64_lanes_avx2(uint64_t state, uint64_t increment, uint64_t* out, size_t count) {
  using U64x4 = uint64_t __attribute__((vector_size(32)));
  return pcg64_lanes<U64x4, 4, static_cast<int>(kAvx2Pcg64Words / 4)>(state, increment, out, count);
}

}  // namespace qv
