// qvalea::Stream against the raw function-pointer path of the same stream: the wrapper should add
// nothing to a draw.
#include <benchmark/benchmark.h>

#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"

namespace {

void BM_ApiOperatorCall(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  for (auto _ : state)
    benchmark::DoNotOptimize(stream());
  state.SetItemsProcessed(state.iterations());
}

// The raw path of the same stream, as the module's own routines take it: through the record.
void BM_RawNext64(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  qv::RngStream* record = stream.record();
  benchmark::DoNotOptimize(record);
  for (auto _ : state)
    benchmark::DoNotOptimize(record->method->next64(record->engine_state));
  state.SetItemsProcessed(state.iterations());
}

// The function pointer and state held in locals: the floor for any call through a pointer.
void BM_HoistedNext64(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  const qv::Next64Fn next = stream.record()->method->next64;
  void* engine = stream.record()->engine_state;
  benchmark::DoNotOptimize(next);
  for (auto _ : state)
    benchmark::DoNotOptimize(next(engine));
  state.SetItemsProcessed(state.iterations());
}

void BM_ApiUniform(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  for (auto _ : state)
    benchmark::DoNotOptimize(stream.uniform());
  state.SetItemsProcessed(state.iterations());
}

void BM_RawUniform(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  qv::RngStream* record = stream.record();
  benchmark::DoNotOptimize(record);
  for (auto _ : state)
    benchmark::DoNotOptimize(record->uniform(record->engine_state));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_ApiOperatorCall, MTHYBRID, "MTHYBRID");
BENCHMARK_CAPTURE(BM_RawNext64, MTHYBRID, "MTHYBRID");
BENCHMARK_CAPTURE(BM_HoistedNext64, MTHYBRID, "MTHYBRID");
BENCHMARK_CAPTURE(BM_ApiUniform, MTHYBRID, "MTHYBRID");
BENCHMARK_CAPTURE(BM_RawUniform, MTHYBRID, "MTHYBRID");
BENCHMARK_CAPTURE(BM_ApiOperatorCall, FRY4X64, "FRY4X64");
BENCHMARK_CAPTURE(BM_RawNext64, FRY4X64, "FRY4X64");
BENCHMARK_CAPTURE(BM_HoistedNext64, FRY4X64, "FRY4X64");
BENCHMARK_CAPTURE(BM_ApiUniform, FRY4X64, "FRY4X64");
BENCHMARK_CAPTURE(BM_RawUniform, FRY4X64, "FRY4X64");

}  // namespace
