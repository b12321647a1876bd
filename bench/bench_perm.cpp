// RANDPERM through its entry point at one call site against std::shuffle with std::mt19937, for numeric
// values and for fixed-length character values of 16 bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/argument_block.h"
#include "host/reference_host.h"
#include "perm/perm.h"
#include "stream/rng_stream.h"

namespace {

struct PermFixture {
  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
  CallContext* context = host.new_call_context(true);
  std::unique_ptr<qvhost::Arguments> arguments;

  explicit PermFixture(qvhost::Unit unit) {
    qv::host_context = host.context();
    host.set_double(u"qvbug.RNGSEED", 12345);
    arguments = std::make_unique<qvhost::Arguments>(host, unit);
  }
  ~PermFixture() { qv::host_context = nullptr; }

  // The first call creates the stream and checks the arguments; later calls only permute.
  void first_call(RoutineEntry routine) {
    double result = 0;
    routine(arguments->block(), &result, context);
  }
};

// Times the routine on the fixture's n arguments, the stream made by a first untimed call.
void time_randperm(benchmark::State& state, PermFixture& fixture, RoutineEntry routine, int64_t n) {
  fixture.first_call(routine);
  ArgumentBlock* block = fixture.arguments->block();
  double result = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(routine(block, &result, fixture.context));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

template <class Value>
void time_std_shuffle(benchmark::State& state, std::vector<Value>& values) {
  std::mt19937 generator(12345);
  for (auto _ : state) {
    std::shuffle(values.begin(), values.end(), generator);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

// Value i of the character benchmarks: its digits padded with blanks to 16 bytes.
std::string fixed16_text(int64_t i) {
  std::string text = std::to_string(i);
  text.resize(16, ' ');
  return text;
}

void BM_Randperm_Numeric(benchmark::State& state) {
  const int64_t n = state.range(0);
  PermFixture fixture(qvhost::Unit::wide);
  for (int64_t i = 0; i < n; ++i)
    fixture.arguments->add_number(static_cast<double>(i));
  time_randperm(state, fixture, qv::randperm_wide, n);
}

void BM_StdShuffle_Numeric(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<double> values(n);
  for (int64_t i = 0; i < n; ++i)
    values[i] = static_cast<double>(i);
  time_std_shuffle(state, values);
}

void BM_Randperm_Fixed16(benchmark::State& state) {
  const int64_t n = state.range(0);
  PermFixture fixture(qvhost::Unit::bytes);
  for (int64_t i = 0; i < n; ++i)
    fixture.arguments->add_fixed(fixed16_text(i));
  time_randperm(state, fixture, qv::randperm_bytes, n);
}

void BM_StdShuffle_Fixed16(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<std::array<char, 16>> values(n);
  for (int64_t i = 0; i < n; ++i) {
    const std::string text = fixed16_text(i);
    std::copy(text.begin(), text.end(), values[i].begin());
  }
  time_std_shuffle(state, values);
}

// The floor of a shuffle of n values: n draws of the call site's uniform alone.
void BM_Randperm_UniformDrawsAlone(benchmark::State& state) {
  const int64_t n = state.range(0);
  PermFixture fixture(qvhost::Unit::wide);
  fixture.arguments->add_number(1);
  fixture.first_call(qv::randperm_wide);
  auto* stream = static_cast<qv::RngStream*>(fixture.arguments->site().stream);
  for (auto _ : state) {
    double sum = 0;
    for (int64_t i = 0; i < n; ++i)
      sum += stream->uniform(stream->engine_state);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Randperm_UniformDrawsAlone)->Arg(1000);

BENCHMARK(BM_Randperm_Numeric)->Arg(1)->Arg(10)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_StdShuffle_Numeric)->Arg(10)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_Randperm_Fixed16)->Arg(10)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_StdShuffle_Fixed16)->Arg(10)->Arg(1000)->Arg(1000000);

}  // namespace
