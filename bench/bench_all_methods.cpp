// Every method by name, through a stream set up as the permutation routines set theirs up: one call of
// the stream's stored uniform per iteration. The engines' own benchmarks set peers beside them; this one
// puts every method side by side.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "core/host_context.h"
#include "engines/engine_table.h"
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
  qvbench::time_draws(bench, [&] { return uniform(state); });
}

// One benchmark per engine of the engine table, by its own name.
const int registered = [] {
  for (const qv::EngineEntry& engine : qv::kEngineTable) {
    const char* name = engine.values->name;
    benchmark::RegisterBenchmark((std::string("BM_MethodUniform/") + name).c_str(), BM_MethodUniform, name);
  }
  return 0;
}();

}  // namespace
