// qvalea::Stream against the raw function-pointer path of the same stream: the wrapper should add
// nothing to a draw.
#include <benchmark/benchmark.h>

#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"

namespace {

void BM_ApiOperatorCall(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  for (auto _ : state) benchmark::DoNotOptimize(stream());
  state.SetItemsProcessed(state.iterations());
}

void BM_RawNext64(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  qv::RngStream* record = stream.record();
  const qv::Next64Fn next = record->method->next64;
  void* engine = record->engine_state;
  benchmark::DoNotOptimize(next);
  for (auto _ : state) benchmark::DoNotOptimize(next(engine));
  state.SetItemsProcessed(state.iterations());
}

void BM_ApiUniform(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  for (auto _ : state) benchmark::DoNotOptimize(stream.uniform());
  state.SetItemsProcessed(state.iterations());
}

void BM_RawUniform(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  qv::RngStream* record = stream.record();
  const qv::UniformFn uniform = record->uniform;
  void* engine = record->engine_state;
  benchmark::DoNotOptimize(uniform);
  for (auto _ : state) benchmark::DoNotOptimize(uniform(engine));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_ApiOperatorCall, MTHYBRID, "MTHYBRID");
BENCHMARK_CAPTURE(BM_RawNext64, MTHYBRID, "MTHYBRID");
BENCHMARK_CAPTURE(BM_ApiUniform, MTHYBRID, "MTHYBRID");
BENCHMARK_CAPTURE(BM_RawUniform, MTHYBRID, "MTHYBRID");
BENCHMARK_CAPTURE(BM_ApiOperatorCall, FRY4X64, "FRY4X64");
BENCHMARK_CAPTURE(BM_RawNext64, FRY4X64, "FRY4X64");
BENCHMARK_CAPTURE(BM_ApiUniform, FRY4X64, "FRY4X64");
BENCHMARK_CAPTURE(BM_RawUniform, FRY4X64, "FRY4X64");

}  // namespace
