// A zero-filled stream whose uniform comes from the test: a scripted sequence of values, or a
// Mersenne Twister through the 64-bit redraw conversion. Counts every draw.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "distributions/install.h"
#include "engines/conversions.h"
#include "stream/rng_stream.h"

namespace qvtest {

struct UniformSource {
  std::vector<double> script;
  size_t position = 0;
  bool scripted = true;
  std::mt19937_64 engine;
  int64_t draws = 0;
  int64_t draw_limit = 10'000'000;  // per script or seed: a sampler that loops aborts the test
  std::string context;              // shown if the draw limit is passed
};

inline uint64_t next_engine_word(void* state) {
  return static_cast<UniformSource*>(state)->engine();
}

inline double source_uniform(void* state) {
  auto* source = static_cast<UniformSource*>(state);
  if (++source->draws > source->draw_limit) {
    std::fprintf(stderr, "sampler did not end within %lld draws: %s\n",
                 static_cast<long long>(source->draw_limit), source->context.c_str());
    std::abort();
  }
  if (source->scripted) {
    if (source->position < source->script.size()) return source->script[source->position++];
    ADD_FAILURE() << "the sampler drew more uniforms than scripted (" << source->script.size() << ")";
    source->scripted = false;  // go on with the engine so that the sampler still ends
  }
  return qv::u64_redraw<next_engine_word>(state);
}

inline double missing() {
  return std::bit_cast<double>(qv::kMissingValueBits);
}
inline bool is_missing(double x) {
  return std::bit_cast<uint64_t>(x) == qv::kMissingValueBits;
}
inline uint64_t bits(double x) {
  return std::bit_cast<uint64_t>(x);
}

class ScriptedStream : public ::testing::Test {
 protected:
  ScriptedStream() : stream_(new qv::RngStream()) {
    stream_->engine_state = &source_;
    stream_->uniform = source_uniform;
    qv::install_distributions(&stream_->dist);
    qv::reset_sampler_caches(stream_.get());
  }

  // The next uniforms are these values, in order; the draw count starts again.
  void script(std::vector<double> values) {
    source_.script = std::move(values);
    source_.position = 0;
    source_.scripted = true;
    source_.draws = 0;
  }
  // The next uniforms come from a Mersenne Twister with this seed.
  void seed(uint64_t seed) {
    source_.engine.seed(seed);
    source_.scripted = false;
    source_.draws = 0;
  }
  int64_t draws() const { return source_.draws; }
  // Every scripted value was used.
  bool script_used_up() const { return source_.position == source_.script.size(); }

  qv::RngStream* stream() { return stream_.get(); }
  const qv::DistributionSlots& dist() { return stream_->dist; }

  UniformSource source_;
  std::unique_ptr<qv::RngStream> stream_;
};

}  // namespace qvtest
