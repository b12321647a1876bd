// Bounded integers: qvalea::Stream::integers(0, 6) on MT64, one at a time and as a span, against the
// standard library's and Boost's uniform_int_distribution over their 64-bit Mersenne Twisters.
#include <benchmark/benchmark.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <cstdint>
#include <random>
#include <vector>

#include "qvalea/stream.hpp"

namespace {

constexpr size_t kSpan = 4096;

void BM_IntegersScalar(benchmark::State& state) {
  qvalea::Stream stream("MT64", 12345);
  for (auto _ : state)
    benchmark::DoNotOptimize(stream.integers(0, 6));
}

void BM_IntegersStdScalar(benchmark::State& state) {
  std::mt19937_64 engine(12345);
  // Both bounds of uniform_int_distribution are inclusive, so 0 and 5 give six possible values;
  // the stream calls in this file pass 6 as their upper argument instead.
  std::uniform_int_distribution<int> dist(0, 5);
  for (auto _ : state)
    benchmark::DoNotOptimize(dist(engine));
}

void BM_IntegersBoostScalar(benchmark::State& state) {
  boost::random::mt19937_64 engine(12345);
  boost::random::uniform_int_distribution<int> dist(0, 5);
  for (auto _ : state)
    benchmark::DoNotOptimize(dist(engine));
}

void BM_IntegersSpan(benchmark::State& state) {
  qvalea::Stream stream("MT64", 12345);
  std::vector<int64_t> out(kSpan);
  for (auto _ : state) {
    stream.integers(out, 0, 6);
    benchmark::DoNotOptimize(out.data());
  }
  // Each iteration yields 4096 integers, so 10 iterations count as 40960 items. The product is
  // unsigned because kSpan is a size_t, hence the cast back to the signed type the library takes.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSpan));
}

// Fills the buffer with one distribution call per element. Both callers choose int64_t as the
// result type to match the buffer, whereas the scalar benchmarks use int. Engine and distribution
// are built before the timed loop, so seeding is not measured.
template <class Engine, class Distribution>
void peer_span(benchmark::State& state) {
  Engine engine(12345);
  Distribution dist(0, 5);
  std::vector<int64_t> out(kSpan);
  for (auto _ : state) {
    for (int64_t& value : out)
      value = dist(engine);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSpan));
}

void BM_IntegersStdSpan(benchmark::State& state) {
  peer_span<std::mt19937_64, std::uniform_int_distribution<int64_t>>(state);
}
void BM_IntegersBoostSpan(benchmark::State& state) {
  peer_span<boost::random::mt19937_64, boost::random::uniform_int_distribution<int64_t>>(state);
}

BENCHMARK(BM_IntegersScalar);
BENCHMARK(BM_IntegersStdScalar);
BENCHMARK(BM_IntegersBoostScalar);
BENCHMARK(BM_IntegersSpan);
BENCHMARK(BM_IntegersStdSpan);
BENCHMARK(BM_IntegersBoostSpan);

}  // namespace
