// A subtract-with-key engine without a key returns its seed at every draw. Rejection samplers on such a
// stream give up with the missing value instead of looping for ever.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "core/host_context.h"
#include "stream/rng_stream.h"

namespace {

TEST(ConstantStream, RejectionSamplersEnd) {
  HostContext* saved = qv::host_context;
  qv::host_context = nullptr;
  qv::RngStream stream{};
  stream.method_request = "SUBKEY64";
  stream.seed_value = 0.9 * 0x1p64;  // every uniform is 0.9: outside every acceptance region below
  ASSERT_EQ(qv::stream_init(&stream), 0);
  ASSERT_EQ(stream.uniform(stream.engine_state), stream.uniform(stream.engine_state));

  const qv::DistributionSlots& d = stream.dist;
  const double results[] = {d.rand_cauchy(&stream), d.rand_normal(&stream), d.rand_gamma(&stream, 3.0),
                            d.rand_beta(&stream, 2.0, 3.0), d.rand_geometric(&stream, 0.5)};
  for (double result : results)
    EXPECT_EQ(std::bit_cast<uint64_t>(result), qv::kMissingValueBits);
  qv::host_context = saved;
}

}  // namespace
