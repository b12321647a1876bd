// PCG64I's chain kernels of every path this processor has against pcg-cpp's RXS M XS generator: the
// words of runs of one and several kernel steps, and the state they leave, from states and increments
// in every corner. The bulk draws over the kernels are held to the scalar slots by bulk_test, which
// CTest also runs with each path forced through QVALEA_SIMD.
#include "engines/pcg_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <pcg_random.hpp>
#include <sstream>
#include <vector>

#include "engines/cpu_features.h"

namespace {

using qv::SimdPath;

std::vector<SimdPath> every_path() {
  std::vector<SimdPath> paths;
  for (SimdPath path : {SimdPath::kBaseline, SimdPath::kAvx2, SimdPath::kAvx512})
    if (path <= qv::best_simd_path()) paths.push_back(path);
  return paths;
}

// pcg-cpp's generator with this state and increment, one word in: its first word then is the
// permutation of the state after one step, as the engine's.
pcg_engines::setseq_rxs_m_xs_64_64 reference_at(uint64_t state, uint64_t increment) {
  pcg_engines::setseq_rxs_m_xs_64_64 generator;
  std::stringstream text;
  text << 6364136223846793005ULL << ' ' << increment << ' ' << state;
  text >> generator;
  generator();
  return generator;
}

TEST(Pcg64Lanes, EveryKernelGivesPcgCppsWordsAndLeavesItsState) {
  struct Start {
    uint64_t state, increment;
  };
  const Start kStarts[] = {{0, 1}, {~0ULL, ~0ULL}, {0x853c49e6748fea9bULL, 2 * 77 + 1}, {1ULL << 63, 3}};
  for (SimdPath path : every_path()) {
    SCOPED_TRACE(qv::simd_path_name(path));
    const size_t step = qv::pcg64_lane_words(path);
    ASSERT_GT(step, 0u);
    for (const Start& start : kStarts) {
      for (size_t steps : {1u, 2u, 7u}) {
        const size_t count = steps * step;
        uint64_t state = start.state;
        std::vector<uint64_t> out(count + 1, 0);
        qv::pcg64_lane_fill(path, &state, start.increment, out.data(), count);
        auto reference = reference_at(start.state, start.increment);
        for (size_t i = 0; i < count; ++i)
          ASSERT_EQ(out[i], reference()) << "word " << i << " of " << count;
        EXPECT_EQ(out[count], 0u) << "written past the run";
        EXPECT_EQ(reference_at(state, start.increment)(), reference()) << "state after " << count;
      }
    }
  }
}

}  // namespace
