// The choice of Threefry kernel by path.
#include "engines/threefry_lanes.h"

#include "engines/threefry_lanes_kernels.h"

namespace qv {

// Picks a Threefry kernel in two stages: the array types of the arguments fix the word size and
// block width at compile time, then path selects AVX-512 or AVX2 at run time. The block count
// given to threefry_blocks must be a multiple of what threefry_lane_blocks returns for the same
// path and shape. On any other path that is 0 and threefry_blocks leaves out untouched, so a
// caller tests for 0 before reading out.
size_t threefry_lane_blocks(SimdPath path, const uint64_t (&)[4]) {
  return path == SimdPath::kAvx512 ? kAvx512Blocks4x64 : path == SimdPath::kAvx2 ? kAvx2Blocks4x64 : 0;
}
size_t threefry_lane_blocks(SimdPath path, const uint64_t (&)[2]) {
  return path == SimdPath::kAvx512 ? kAvx512Blocks2x64 : path == SimdPath::kAvx2 ? kAvx2Blocks2x64 : 0;
}
size_t threefry_lane_blocks(SimdPath path, const uint32_t (&)[2]) {
  return path == SimdPath::kAvx512 ? kAvx512Blocks2x32 : path == SimdPath::kAvx2 ? kAvx2Blocks2x32 : 0;
}

void threefry_blocks(SimdPath path, const uint64_t (&counter)[4], const uint64_t (&key)[4], uint64_t* out,
                     size_t blocks) {
  if (path == SimdPath::kAvx512) {
    threefry4x64_blocks_avx512(counter, key, out, blocks);
  } else if (path == SimdPath::kAvx2) {
    threefry4x64_blocks_avx2(counter, key, out, blocks);
  }
}

void threefry_blocks(SimdPath path, const uint64_t (&counter)[2], const uint64_t (&key)[2], uint64_t* out,
                     size_t blocks) {
  if (path == SimdPath::kAvx512) {
    threefry2x64_blocks_avx512(counter, key, out, blocks);
  } else if (path == SimdPath::kAvx2) {
    threefry2x64_blocks_avx2(counter, key, out, blocks);
  }
}

// Two 32-bit words make a block here, so out needs room for 2 * blocks words.
void threefry_blocks(SimdPath path, const uint32_t (&counter)[2], const uint32_t (&key)[2], uint32_t* out,
                     size_t blocks) {
  if (path == SimdPath::kAvx512) {
    threefry2x32_blocks_avx512(counter, key, out, blocks);
  } else if (path == SimdPath::kAvx2) {
    threefry2x32_blocks_avx2(counter, key, out, blocks);
  }
}

}  // namespace qv
