// The shuffles whose exchanges cannot fail take the uniforms of a batch in bulk and, for large lists,
// prefetch ahead: for list sizes around the batch and above the prefetching threshold, numbers and
// fixed-length values give the permutation one exchange after another gives, and leave the call
// site's stream where those exchanges leave it.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/reference_host.h"
#include "perm/perm.h"
#include "stream/rng_stream.h"
#include "support/argument_block.h"

namespace {

constexpr double kSeed = 777;

class BatchShuffle : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::host_context = host.context();
    host.set_double(u"qvbug.RNGSEED", kSeed);
    reference = std::make_unique<qv::RngStream>();
    qv::stream_init(reference.get());
  }
  void TearDown() override { qv::host_context = nullptr; }

  // The reference stream's forward Fisher-Yates of order, one exchange after another.
  void predict(std::vector<int>& order, int rounds) {
    const int n = static_cast<int>(order.size());
    for (int i = 0; i < rounds; ++i) {
      const double u = reference->uniform(reference->engine_state);
      std::swap(order[i], order[i + static_cast<int>(u * (n - i))]);
    }
  }

  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
  CallContext* context = host.new_call_context(true);
  std::unique_ptr<qv::RngStream> reference;
};

std::string label(int index) {
  std::string text = std::to_string(index);
  text.resize(16, '.');
  return text;
}

TEST_F(BatchShuffle, GivesTheOneByOnePermutationAndStreamPosition) {
  for (int n : {1, 255, 256, 257, 1000, 16385, 40000}) {
    for (bool characters : {false, true}) {
      for (bool k_permutation : {false, true}) {
        SCOPED_TRACE(std::to_string(n) + (characters ? " fixed" : " numbers") + (k_permutation ? " k" : ""));
        qvtest::Arguments args(host, qvtest::Unit::bytes);
        const int rounds = k_permutation ? (n * 2 + 2) / 3 : n;
        if (k_permutation) args.add_number(rounds + 0.5);
        for (int v = 0; v < n; ++v) {
          if (characters) {
            args.add_fixed(label(v));
          } else {
            args.add_number(v);
          }
        }
        double result = 0;
        SetUp();  // a fresh reference stream for each call site
        ASSERT_EQ((k_permutation ? qv::randperk_bytes : qv::randperm_bytes)(args.block(), &result, context),
                  0u);
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        predict(order, rounds);
        const int first = k_permutation ? 2 : 1;
        for (int v = 0; v < n; ++v) {
          if (characters) {
            ASSERT_EQ(args.text(first + v), label(order[v])) << "position " << v;
          } else {
            ASSERT_EQ(args.number(first + v), order[v]) << "position " << v;
          }
        }
        auto* stream = static_cast<qv::RngStream*>(args.site().stream);
        ASSERT_EQ(stream->uniform(stream->engine_state), reference->uniform(reference->engine_state));
      }
    }
  }
}

}  // namespace
