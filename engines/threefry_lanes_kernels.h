// The Threefry kernels of each instruction set as tables (their files are compiled for their own
// instruction set; see threefry_lanes.h for the calls). blocks(counter, key, out, n) writes to
// out[Width * b + i] word i of the block of counter (counter[0] + b, counter[1], ...) under key, for
// b < n; n is a multiple of blocks_per_step and counter[0] + n does not wrap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

template <class Word, int Width>
struct ThreefryKernel {
  size_t blocks_per_step;
  void (*blocks)(const Word (&counter)[Width], const Word (&key)[Width], Word* out, size_t blocks);
};

struct ThreefryKernels {
  ThreefryKernel<uint64_t, 4> fry4x64;
  ThreefryKernel<uint64_t, 2> fry2x64;
  ThreefryKernel<uint32_t, 2> fry2x32;
};

extern const ThreefryKernels kThreefryKernelsAvx2;
extern const ThreefryKernels kThreefryKernelsAvx512;

}  // namespace qv
