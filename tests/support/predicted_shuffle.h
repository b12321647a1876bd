// The order a call site's stream gives: a stream set up as the routines set theirs up (stream_init on
// the installed host, with the call site's key offset), shuffling by the routines' rule.
#pragma once

#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "stream/rng_stream.h"

namespace qvtest {

// `calls` calls of `rounds` exchanges each among n values: result[v] is the original index of the value
// now at position v.
inline std::vector<int> predicted_shuffle(int n, int rounds, uint32_t key_offset = 0, int calls = 1) {
  auto stream = std::make_unique<qv::RngStream>();
  stream->key_offset = key_offset;
  qv::stream_init(stream.get());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  for (int call = 0; call < calls; ++call) {
    for (int i = 0; i < rounds; ++i) {
      const double u = stream->uniform(stream->engine_state);
      const int j = i + static_cast<int>(u * (n - i));
      std::swap(order[i], order[j]);
    }
  }
  return order;
}

}  // namespace qvtest
