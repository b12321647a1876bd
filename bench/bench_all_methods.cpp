// Every method by name, through a stream set up as the permutation routines set theirs up: one call of
// the stream's stored uniform per iteration. The engines' own benchmarks set peers beside them; this one
// puts the nineteen methods side by side.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/host_context.h"
#include "host/reference_host.h"
#include "stream/rng_stream.h"

namespace {

constexpr double kSeed = 20261222;

// A stream of the named method with a fixed seed. The subtract-with-key engines get a key: without
// one they repeat their seed.
struct MethodStream {
  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host{&sink};
  std::string name;
  std::unique_ptr<qv::RngStream> stream = std::make_unique<qv::RngStream>();

  explicit MethodStream(const char* method_name) : name(method_name) {
    qv::host_context = host.context();
    stream->method_request = name.c_str();
    // The hardware engine takes no seed.
    stream->seed_value = name == "RDRAND" ? 0 : kSeed;
    if (name.rfind("SUBKEY", 0) == 0) stream->key_value = 997;
    qv::stream_init(stream.get());
  }
  ~MethodStream() { qv::host_context = nullptr; }
};

void BM_MethodUniform(benchmark::State& bench, const char* name) {
  MethodStream method(name);
  qv::RngStream* stream = method.stream.get();
  if (method.name != stream->method->name) {
    bench.SkipWithError("method not available here (hardware generator missing?)");
    return;
  }
  const qv::UniformFn uniform = stream->uniform;
  void* state = stream->engine_state;
  for (auto _ : bench)
    benchmark::DoNotOptimize(uniform(state));
  bench.SetItemsProcessed(bench.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(BM_MethodUniform, XOR64, "XOR64");
BENCHMARK_CAPTURE(BM_MethodUniform, XOR128, "XOR128");
BENCHMARK_CAPTURE(BM_MethodUniform, XOR1024, "XOR1024");
BENCHMARK_CAPTURE(BM_MethodUniform, XOR4096, "XOR4096");
BENCHMARK_CAPTURE(BM_MethodUniform, XORGENS, "XORGENS");
BENCHMARK_CAPTURE(BM_MethodUniform, FRY2X32, "FRY2X32");
BENCHMARK_CAPTURE(BM_MethodUniform, FRY2X64, "FRY2X64");
BENCHMARK_CAPTURE(BM_MethodUniform, FRY4X64, "FRY4X64");
BENCHMARK_CAPTURE(BM_MethodUniform, RDRAND, "RDRAND");
BENCHMARK_CAPTURE(BM_MethodUniform, SUBKEY32, "SUBKEY32");
BENCHMARK_CAPTURE(BM_MethodUniform, SUBKEY64, "SUBKEY64");
BENCHMARK_CAPTURE(BM_MethodUniform, RANUNI, "RANUNI");
BENCHMARK_CAPTURE(BM_MethodUniform, PCG32I, "PCG32I");
BENCHMARK_CAPTURE(BM_MethodUniform, PCG64I, "PCG64I");
BENCHMARK_CAPTURE(BM_MethodUniform, MH3, "MH3");
BENCHMARK_CAPTURE(BM_MethodUniform, MT1998, "MT1998");
BENCHMARK_CAPTURE(BM_MethodUniform, MT32, "MT32");
BENCHMARK_CAPTURE(BM_MethodUniform, MT64, "MT64");
BENCHMARK_CAPTURE(BM_MethodUniform, MTHYBRID, "MTHYBRID");
