// A subtract-with-key engine without a key returns its seed at every draw. Rejection samplers on such a
// stream give up with the missing value instead of looping for ever.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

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

// The draws a sampler makes, counted through the stream's uniform.
double (*engine_uniform)(void*) = nullptr;
int64_t uniform_draws = 0;
double counted_uniform(void* state) {
  ++uniform_draws;
  return engine_uniform(state);
}

// A stream that comes back to an earlier state gives up as soon as the loop sees it (rounds 64 and 128
// of the loop hold one state), not after 2^24 rounds: a few hundred draws, not tens of millions.
TEST(ConstantStream, RejectionLoopsGiveUpWhenTheStateRepeats) {
  HostContext* saved = qv::host_context;
  qv::host_context = nullptr;
  struct Setup {
    const char* label;
    const char* method;
    double seed;
    double key;
  };
  const Setup setups[] = {
      {"constant: SUBKEY64 without a key", "SUBKEY64", 0.9 * 0x1p64, 0},
      {"constant: SUBKEY32 without a key", "SUBKEY32", 0.95 * 0x1p32, 0},
      // Key 1024 packs to 2^31: the value alternates between two states, both far from 1/2.
      {"period 2: SUBKEY32 with key 1024", "SUBKEY32", 0.98 * 0x1p32, 1024},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.label);
    qv::RngStream stream{};
    stream.method_request = setup.method;
    stream.seed_value = setup.seed;
    stream.key_value = setup.key;
    ASSERT_EQ(qv::stream_init(&stream), 0);
    engine_uniform = stream.uniform;
    stream.uniform = counted_uniform;
    double (*const samplers[])(qv::RngStream*) = {
        [](qv::RngStream* s) { return s->dist.rand_cauchy(s); },
        [](qv::RngStream* s) { return s->dist.rand_normal(s); },
        [](qv::RngStream* s) { return s->dist.rand_gamma(s, 3.0); },
        [](qv::RngStream* s) { return s->dist.rand_gamma(s, 0.5); },
        [](qv::RngStream* s) { return s->dist.rand_beta(s, 2.0, 3.0); },
        [](qv::RngStream* s) { return s->dist.rand_beta(s, 0.5, 0.5); },
        [](qv::RngStream* s) { return s->dist.rand_geometric(s, 0.01); },
    };
    for (auto* sampler : samplers) {
      uniform_draws = 0;
      const double result = sampler(&stream);
      EXPECT_LT(uniform_draws, 4096) << result;
    }
  }
  qv::host_context = saved;
}

}  // namespace
