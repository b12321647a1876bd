// The engines' bulk uniform (the stream's uniform slot, n values per call, as the shuffles and array
// forms take them) against the fastest peer of the same algorithm inlined into the same loop with the
// same conversion: Boost.Random's mt19937 and mt19937_64, Random123's Threefry ciphers behind the same
// buffer discipline, pcg-cpp's RXS M XS generators. Engines without a peer are listed against their own
// scalar slot. Items are values.
#include <Random123/threefry.h>
#include <benchmark/benchmark.h>

#include <boost/random/mersenne_twister.hpp>
#include <cstdint>
#include <pcg_random.hpp>
#include <vector>

#include "bench_support.h"
#include "engines/bulk.h"
#include "engines/conversions.h"
#include "engines/engine_table.h"
#include "engines/rng_method.h"
#include "stream/rng_stream.h"

namespace {

constexpr int64_t kValues = 4096;

void BM_BulkUniform(benchmark::State& state, qv::RegisterFn register_engine) {
  qvbench::BulkEngine e(register_engine);
  std::vector<double> out(kValues);
  for (auto _ : state) {
    e.bulk.fill_uniform(e.area, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_ScalarUniform(benchmark::State& state, qv::RegisterFn register_engine) {
  qvbench::BulkEngine e(register_engine);
  const qv::UniformFn uniform = e.method.uniform;
  qvbench::time_fills(state, kValues, [&] { return uniform(e.area); });
}

// next64 through the record, one call per draw: XOR128's two state stores, kept apart, let the next
// call's loads take the stored words forwarded.
void BM_ScalarNext64(benchmark::State& state, qv::RegisterFn register_engine) {
  qvbench::BulkEngine e(register_engine);
  const qv::Next64Fn next64 = e.method.next64;
  qvbench::time_draws(state, [&] { return next64(e.area); });
}

// ---- Peers with the engines' conversions ----------------------------------------------------------

template <class Generator>
void BM_PeerBulkUniform(benchmark::State& state) {
  Generator g;
  qvbench::time_fills(state, kValues, [&] { return qvbench::peer_uniform(g); });
}

template <class Cipher>
using BufferedThreefry = qvbench::BufferedThreefry<Cipher, 5489>;

struct BoostMt32 : boost::random::mt19937 {
  BoostMt32() : boost::random::mt19937(5489u) {}
};
struct BoostMt64 : boost::random::mt19937_64 {
  BoostMt64() : boost::random::mt19937_64(5489u) {}
};
struct PcgCpp64 : pcg64_once_insecure {
  PcgCpp64() : pcg64_once_insecure(5489, 12345) {}
};
struct PcgCpp32 : pcg32_once_insecure {
  PcgCpp32() : pcg32_once_insecure(5489, 12345) {}
};

}  // namespace

BENCHMARK_CAPTURE(BM_BulkUniform, MT32, qv::register_mt32);
BENCHMARK_CAPTURE(BM_BulkUniform, MTHYBRID, qv::register_mthybrid);
BENCHMARK_CAPTURE(BM_BulkUniform, MT1998, qv::register_mt1998);
BENCHMARK(BM_PeerBulkUniform<BoostMt32>)->Name("BM_PeerBulkUniform/MT32/boost_mt19937");
BENCHMARK_CAPTURE(BM_BulkUniform, MT64, qv::register_mt64);
BENCHMARK(BM_PeerBulkUniform<BoostMt64>)->Name("BM_PeerBulkUniform/MT64/boost_mt19937_64");
BENCHMARK_CAPTURE(BM_BulkUniform, FRY2X64, qv::register_fry2x64);
BENCHMARK(BM_PeerBulkUniform<BufferedThreefry<r123::Threefry2x64>>)
    ->Name("BM_PeerBulkUniform/FRY2X64/Random123");
BENCHMARK_CAPTURE(BM_BulkUniform, FRY2X32, qv::register_fry2x32);
BENCHMARK(BM_PeerBulkUniform<BufferedThreefry<r123::Threefry2x32>>)
    ->Name("BM_PeerBulkUniform/FRY2X32/Random123");
BENCHMARK_CAPTURE(BM_BulkUniform, FRY4X64, qv::register_fry4x64);
BENCHMARK(BM_PeerBulkUniform<BufferedThreefry<r123::Threefry4x64>>)
    ->Name("BM_PeerBulkUniform/FRY4X64/Random123");
BENCHMARK_CAPTURE(BM_BulkUniform, PCG64I, qv::register_pcg64i);
BENCHMARK(BM_PeerBulkUniform<PcgCpp64>)->Name("BM_PeerBulkUniform/PCG64I/pcg-cpp");
BENCHMARK_CAPTURE(BM_BulkUniform, PCG32I, qv::register_pcg32i);
BENCHMARK(BM_PeerBulkUniform<PcgCpp32>)->Name("BM_PeerBulkUniform/PCG32I/pcg-cpp");

// Engines without a peer: the bulk path against their own scalar slot.
BENCHMARK_CAPTURE(BM_BulkUniform, XOR64, qv::register_xor64);
BENCHMARK_CAPTURE(BM_ScalarUniform, XOR64, qv::register_xor64);
BENCHMARK_CAPTURE(BM_BulkUniform, XOR128, qv::register_xor128);
BENCHMARK_CAPTURE(BM_ScalarUniform, XOR128, qv::register_xor128);
BENCHMARK_CAPTURE(BM_BulkUniform, XOR1024, qv::register_xor1024);
BENCHMARK_CAPTURE(BM_ScalarUniform, XOR1024, qv::register_xor1024);
BENCHMARK_CAPTURE(BM_BulkUniform, XOR4096, qv::register_xor4096);
BENCHMARK_CAPTURE(BM_ScalarUniform, XOR4096, qv::register_xor4096);
BENCHMARK_CAPTURE(BM_BulkUniform, XORGENS, qv::register_xorgens);
BENCHMARK_CAPTURE(BM_ScalarUniform, XORGENS, qv::register_xorgens);
BENCHMARK_CAPTURE(BM_BulkUniform, MH3, qv::register_mh3);
BENCHMARK_CAPTURE(BM_ScalarUniform, MH3, qv::register_mh3);
BENCHMARK_CAPTURE(BM_BulkUniform, SUBKEY32, qv::register_subkey32);
BENCHMARK_CAPTURE(BM_ScalarUniform, SUBKEY32, qv::register_subkey32);
BENCHMARK_CAPTURE(BM_BulkUniform, SUBKEY64, qv::register_subkey64);
BENCHMARK_CAPTURE(BM_ScalarUniform, SUBKEY64, qv::register_subkey64);
BENCHMARK_CAPTURE(BM_BulkUniform, RANUNI, qv::register_ranuni);
BENCHMARK_CAPTURE(BM_ScalarUniform, RANUNI, qv::register_ranuni);
BENCHMARK_CAPTURE(BM_ScalarNext64, XOR64, qv::register_xor64);
BENCHMARK_CAPTURE(BM_ScalarNext64, XOR128, qv::register_xor128);
BENCHMARK_CAPTURE(BM_ScalarUniform, MT32, qv::register_mt32);
BENCHMARK_CAPTURE(BM_ScalarUniform, MT64, qv::register_mt64);
