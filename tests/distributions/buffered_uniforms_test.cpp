// distributions/buffered_uniforms.cpp through every row's array entry: on the counter engines, whose
// array forms read their uniforms from a buffer filled in bulk, every row gives the values and leaves
// the engine and the samplers' caches exactly as the same stream drawing one uniform at a time does.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "distributions/distribution_table.h"
#include "engines/engine_table.h"
#include "stream/rng_stream.h"
#include "support/distribution_examples.h"
#include "support/hosted_test.h"

namespace qvtest {
namespace {

std::unique_ptr<qv::RngStream> stream_of(const char* method) {
  auto stream = std::make_unique<qv::RngStream>();
  stream->method_request = method;
  stream->seed_value = 31415;
  stream->key_value = 27;
  EXPECT_EQ(qv::stream_init(stream.get()), 0) << method;
  return stream;
}

std::vector<uint64_t> bits_of(const std::vector<double>& values) {
  std::vector<uint64_t> bits;
  for (double value : values)
    bits.push_back(std::bit_cast<uint64_t>(value));
  return bits;
}

// The samplers' caches that carry from one call to the next.
void expect_same_caches(const qv::RngStream& a, const qv::RngStream& b) {
  EXPECT_EQ(a.normal_cached, b.normal_cached);
  if (a.normal_cached == 1) {
    EXPECT_EQ(std::bit_cast<uint64_t>(a.normal_spare), std::bit_cast<uint64_t>(b.normal_spare));
  }
  EXPECT_EQ(std::bit_cast<uint64_t>(a.gamma_shape), std::bit_cast<uint64_t>(b.gamma_shape));
  EXPECT_EQ(std::bit_cast<uint64_t>(a.pois_mean), std::bit_cast<uint64_t>(b.pois_mean));
  EXPECT_EQ(a.pois_ladder.draws, b.pois_ladder.draws);
}

class BufferedUniforms : public HostedTest {};

TEST_F(BufferedUniforms, GiveTheValuesAndTheStateOfDrawingOneAtATime) {
  int counter_engines = 0;
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    if ((engine.values->flags & (qv::RNGF_SEEK32 | qv::RNGF_SEEK64)) == 0) continue;
    ++counter_engines;
    for (const qv::DistributionRow& row : qv::distribution_table()) {
      SCOPED_TRACE(std::string(engine.values->name) + " " + row.name + "/" +
                   std::to_string(row.parameter_count));
      const qv::SamplerArguments arguments = example_arguments(row);
      const int64_t width = row.vector ? arguments.list_size : 1;
      const std::unique_ptr<qv::RngStream> buffered = stream_of(engine.values->name);
      const std::unique_ptr<qv::RngStream> direct = stream_of(engine.values->name);
      ASSERT_EQ(buffered->buffer_array_uniforms, 1);
      direct->buffer_array_uniforms = 0;
      // Below the buffer's threshold, across its first fills, across many fills; then the next call
      // starts where the last one ended (the normal spare, the caches, the engine).
      for (int64_t count : {5, 100, 3000}) {
        std::vector<double> from_buffer(static_cast<size_t>(count * width));
        std::vector<double> one_at_a_time(from_buffer.size());
        row.array(buffered.get(), arguments, from_buffer.data(), count);
        row.array(direct.get(), arguments, one_at_a_time.data(), count);
        ASSERT_EQ(bits_of(from_buffer), bits_of(one_at_a_time)) << count;
        expect_same_caches(*buffered, *direct);
      }
      EXPECT_EQ(buffered->engine_state, buffered->state_area);
      EXPECT_EQ(buffered->uniform, direct->uniform);
      EXPECT_EQ(buffered->buffer_array_uniforms, 1);
      for (int i = 0; i < 9; ++i)
        ASSERT_EQ(buffered->method->next64(buffered->engine_state),
                  direct->method->next64(direct->engine_state));
    }
  }
  EXPECT_EQ(counter_engines, 3);
}

// Only the counter engines read buffered uniforms: the others' rejection loops watch their own state.
TEST_F(BufferedUniforms, AreOfferedByTheCounterEnginesAlone) {
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    if ((engine.values->flags & qv::RNGF_REPRODUCIBLE) == 0) continue;
    const bool counter = (engine.values->flags & (qv::RNGF_SEEK32 | qv::RNGF_SEEK64)) != 0;
    EXPECT_EQ(stream_of(engine.values->name)->buffer_array_uniforms, counter ? 1 : 0) << engine.values->name;
  }
}

}  // namespace
}  // namespace qvtest
