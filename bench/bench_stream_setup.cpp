// Making a stream: a keyed qvalea::Stream against constructing the standard library's and pcg-cpp's
// engines, as a program that makes one stream per task does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "qvalea/stream.hpp"

namespace {

void BM_MakeStream(benchmark::State& state, const char* method) {
  uint64_t key = 1;
  for (auto _ : state) {
    qvalea::Stream stream(method, 12345, key++ & 1023);
    benchmark::DoNotOptimize(stream.status());
  }
}

void BM_MakeStdMt19937_64(benchmark::State& state) {
  uint64_t seed = 1;
  for (auto _ : state) {
    std::mt19937_64 engine(seed++);
    benchmark::DoNotOptimize(&engine);
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(BM_MakeStream, PCG64I, "PCG64I");
BENCHMARK_CAPTURE(BM_MakeStream, FRY4X64, "FRY4X64");
BENCHMARK(BM_MakeStdMt19937_64);

}  // namespace
