// The order a call site's stream gives: a stream set up as the routines set theirs up (stream_init on
// the installed host, with the call site's key offset), shuffling by the routines' rule; and the
// fixture that installs a host with a forced seed for it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"
#include "stream/rng_stream.h"

namespace qvtest {

// The routines' forward Fisher-Yates: `rounds` exchanges of order, one uniform of the stream each.
inline void shuffle_by_rule(qv::RngStream& stream, std::vector<int>& order, int rounds) {
  const int n = static_cast<int>(order.size());
  for (int i = 0; i < rounds; ++i) {
    const double u = stream.uniform(stream.engine_state);
    const int j = i + static_cast<int>(u * (n - i));
    std::swap(order[i], order[j]);
  }
}

// `calls` calls of `rounds` exchanges each among n values: result[v] is the original index of the value
// now at position v.
inline std::vector<int> predicted_shuffle(int n, int rounds, uint32_t key_offset = 0, int calls = 1) {
  auto stream = std::make_unique<qv::RngStream>();
  stream->key_offset = key_offset;
  qv::stream_init(stream.get());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  for (int call = 0; call < calls; ++call)
    shuffle_by_rule(*stream, order, rounds);
  return order;
}

// A reference host installed as the module's host with a forced seed (qvbug.RNGSEED), so that every
// call site's stream is known in advance, and a call context for calling the routines directly.
class ForcedSeedTest : public ::testing::Test {
 protected:
  explicit ForcedSeedTest(double seed) : seed_(seed) {}
  void SetUp() override {
    qv::host_context = host.context();
    host.set_double(u"qvbug.RNGSEED", seed_);
  }
  void TearDown() override { qv::host_context = nullptr; }

  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
  CallContext* context = host.new_call_context(true);

 private:
  double seed_;
};

}  // namespace qvtest
