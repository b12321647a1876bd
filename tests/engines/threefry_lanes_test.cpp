// The Threefry kernels of every instruction set this processor has against Random123's block functions,
// and the choice of path (engines/cpu_features.cpp). The bulk draws over the kernels are held to the
// scalar slots by bulk_test, which CTest also runs with each path forced through QVALEA_SIMD.
#include "engines/threefry_lanes.h"

#include <Random123/threefry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engines/cpu_features.h"

namespace {

using qv::SimdPath;

// The filter relies on the SimdPath enumerators being ordered from weakest to strongest. With
// kAvx2 as the best path the list is just kAvx2, and with kBaseline it is empty, so the block test
// then runs no kernel.
std::vector<SimdPath> kernel_paths() {
  std::vector<SimdPath> paths;
  for (SimdPath path : {SimdPath::kAvx2, SimdPath::kAvx512})
    if (path <= qv::best_simd_path()) paths.push_back(path);
  return paths;
}

// Counters with every word in play; the first word leaves room for the run.
template <class Word, int Width>
std::vector<std::array<Word, Width>> counters(std::mt19937_64& random) {
  std::vector<std::array<Word, Width>> list = {{}, {}};
  list[1].fill(static_cast<Word>(~Word{0}));
  // The other words stay all ones, while word 0 starts 200 below its maximum: a run of up to 201
  // blocks can add its block number there without wrapping.
  list[1][0] = static_cast<Word>(~Word{0} - 200);
  for (int i = 0; i < 6; ++i) {
    std::array<Word, Width> c;
    for (Word& w : c)
      w = static_cast<Word>(random());
    // Clearing the top nine bits keeps a random start far from the wrap; a 32-bit word ends up
    // below 2^23.
    c[0] = static_cast<Word>(c[0] >> 9);
    list.push_back(c);
  }
  return list;
}

template <class Cipher, class Word, int Width>
void expect_blocks_of_random123(SimdPath path) {
  std::mt19937_64 random(31);
  for (const auto& c : counters<Word, Width>(random)) {
    Word counter[Width], key[Width];
    for (int i = 0; i < Width; ++i) {
      counter[i] = c[i];
      key[i] = static_cast<Word>(random());
    }
    // Three times the lane count makes one call go through several groups of lanes, so the step
    // from one group's counters to the next is compared as well.
    const size_t blocks = 3 * qv::threefry_lane_blocks(path, counter);
    std::vector<Word> out(blocks * Width);
    qv::threefry_blocks(path, counter, key, out.data(), blocks);
    for (size_t b = 0; b < blocks; ++b) {
      typename Cipher::ctr_type reference_counter;
      typename Cipher::key_type reference_key;
      for (int i = 0; i < Width; ++i) {
        reference_counter[i] = counter[i];
        reference_key[i] = key[i];
      }
      // The block number is added to word 0 alone, with no carry into word 1, which is why
      // counters() keeps that word away from its top.
      reference_counter[0] = static_cast<Word>(counter[0] + b);
      const auto reference = Cipher()(reference_counter, reference_key);
      for (int i = 0; i < Width; ++i)
        ASSERT_EQ(out[Width * b + i], reference[i]) << "block " << b << " word " << i;
    }
  }
}

TEST(ThreefryLanes, EveryKernelGivesRandom123sBlocks) {
  // The recorded property shows in the test report which kernels a given machine was able to
  // cover.
  RecordProperty("best_path", qv::simd_path_name(qv::best_simd_path()));
  for (SimdPath path : kernel_paths()) {
    SCOPED_TRACE(qv::simd_path_name(path));
    expect_blocks_of_random123<r123::Threefry4x64, uint64_t, 4>(path);
    expect_blocks_of_random123<r123::Threefry2x64, uint64_t, 2>(path);
    expect_blocks_of_random123<r123::Threefry2x32, uint32_t, 2>(path);
  }
  // The baseline path has no lane kernel, so it must report zero blocks whatever the counter.
  const uint64_t counter[4] = {};
  EXPECT_EQ(qv::threefry_lane_blocks(SimdPath::kBaseline, counter), 0u);
}

TEST(SimdPaths, TheRequestedPathIsNeverBetterThanTheProcessorsBest) {
  struct Case {
    const char* text;
    SimdPath best;
    SimdPath chosen;
  };
  // The rows cover three rules: null or unknown text ("AVX2x") leaves the best path, a weaker
  // request lowers it, and a stronger one is capped, so "avx512" on a kAvx2 processor gives kAvx2.
  const Case cases[] = {
      {nullptr, SimdPath::kAvx512, SimdPath::kAvx512}, {"baseline", SimdPath::kAvx512, SimdPath::kBaseline},
      {"sse2", SimdPath::kAvx2, SimdPath::kBaseline},  {"avx2", SimdPath::kAvx512, SimdPath::kAvx2},
      {"avx512", SimdPath::kAvx2, SimdPath::kAvx2},    {"avx512", SimdPath::kAvx512, SimdPath::kAvx512},
      {"AVX2x", SimdPath::kAvx512, SimdPath::kAvx512}, {"avx2", SimdPath::kBaseline, SimdPath::kBaseline},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qv::requested_simd_path(c.text, c.best), c.chosen) << (c.text ? c.text : "null");
  EXPECT_LE(qv::simd_path(), qv::best_simd_path());
}

}  // namespace
