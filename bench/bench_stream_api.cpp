// qvalea::Stream against the raw function-pointer path of the same stream: the wrapper should add
// nothing to a draw.
#include <benchmark/benchmark.h>

#include <string>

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

// The location and scale forms of the distribution table beside their standard forms: the scaling and
// its parameter checks should cost next to nothing. Unit parameters (location 0, scale 1; gamma shape 2).
int register_scaled_forms() {
  for (const qvalea::Distribution& d : qvalea::kDistributions) {
    if (d.scaled.scalar == nullptr) continue;
    for (const bool scaled : {false, true}) {
      const qvalea::DistributionForm form = scaled ? d.scaled : d.standard;
      const std::string name = "ApiForms/" + std::string(d.name) + (scaled ? "/scaled" : "/standard");
      const bool is_gamma = d.name == "gamma";
      benchmark::RegisterBenchmark(name.c_str(), [form, is_gamma](benchmark::State& state) {
        qvalea::Stream stream("FRY4X64", 12345);
        qvalea::DistributionArguments arguments;
        const bool location_and_scale = form.parameters.size() == 2 && !is_gamma;
        arguments.real[0] = is_gamma ? 2.0 : location_and_scale ? 0.0 : 1.0;
        arguments.real[1] = 1.0;
        for (auto _ : state)
          benchmark::DoNotOptimize(form.scalar(stream, arguments));
        state.SetItemsProcessed(state.iterations());
      });
    }
  }
  return 0;
}

const int scaled_forms_registered = register_scaled_forms();

}  // namespace
