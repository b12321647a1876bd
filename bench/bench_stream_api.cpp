// qvalea::Stream against the raw function-pointer path of the same stream: the wrapper should add
// nothing to a draw.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "api/stream_access.h"
#include "bench_support.h"
#include "qvalea/distributions.hpp"
#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"

namespace {

void BM_ApiOperatorCall(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  qvbench::time_draws(state, [&] { return stream(); });
}

// The raw path of the same stream, as the module's own routines take it: through the record.
void BM_RawNext64(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  qv::RngStream* record = qvalea::StreamAccess::record(stream);
  benchmark::DoNotOptimize(record);
  qvbench::time_draws(state, [&] { return record->method->next64(record->engine_state); });
}

// The function pointer and state held in locals: the floor for any call through a pointer.
void BM_HoistedNext64(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  const qv::Next64Fn next = qvalea::StreamAccess::record(stream)->method->next64;
  void* engine = qvalea::StreamAccess::record(stream)->engine_state;
  benchmark::DoNotOptimize(next);
  qvbench::time_draws(state, [&] { return next(engine); });
}

void BM_ApiUniform(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  qvbench::time_draws(state, [&] { return stream.uniform(); });
}

void BM_RawUniform(benchmark::State& state, const char* method) {
  qvalea::Stream stream(method, 12345);
  qv::RngStream* record = qvalea::StreamAccess::record(stream);
  benchmark::DoNotOptimize(record);
  qvbench::time_draws(state, [&] { return record->uniform(record->engine_state); });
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

// The location and scale forms of the distribution table beside the host's rows they extend, both
// through the table: the scaling and its parameter checks should cost next to nothing. Unit parameters
// (location 0, scale 1; gamma shape 2).
void register_form(const qvalea::DistributionRow& row, const std::string& name) {
  std::vector<double> values(row.parameters.size());
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = row.parameters[i].fallback.value_or(row.name == "gamma" ? 2.0 : 1.0);
  benchmark::RegisterBenchmark(name.c_str(), [&row, values](benchmark::State& state) {
    qvalea::Stream stream("FRY4X64", 12345);
    for (auto _ : state)
      benchmark::DoNotOptimize(qvalea::draw(stream, row, values));
    state.SetItemsProcessed(state.iterations());
  });
}

int register_scaled_forms() {
  for (const qvalea::DistributionRow& row :
       qvalea::distribution_table().first(qvalea::kHostDistributionCount)) {
    const qvalea::DistributionRow* scaled = qvalea::location_scale_row(row);
    if (scaled == nullptr) continue;
    register_form(row, "ApiForms/" + std::string(row.name) + "/standard");
    register_form(*scaled, "ApiForms/" + std::string(row.name) + "/scaled");
  }
  return 0;
}

const int scaled_forms_registered = register_scaled_forms();

}  // namespace
