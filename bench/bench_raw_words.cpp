// Raw words in runs of 4096, as qvrand raw and Stream::generate take them: the engines' bulk words on
// the instruction-set path chosen at start-up (QVALEA_SIMD forces one; the path is in the benchmark's
// label) against Random123's scalar Threefry behind the same buffer, Boost's Mersenne Twisters and
// pcg-cpp's RXS M XS generator.
#include <Random123/threefry.h>
#include <benchmark/benchmark.h>

#include <boost/random/mersenne_twister.hpp>
#include <cstdint>
#include <pcg_random.hpp>
#include <vector>

#include "bench_support.h"
#include "engines/bulk.h"
#include "engines/cpu_features.h"
#include "engines/engine_table.h"
#include "engines/rng_method.h"
#include "stream/rng_stream.h"

namespace {

constexpr size_t kWords = 4096;

template <class Word>
void raw_words(benchmark::State& state, qv::RegisterFn register_engine) {
  qvbench::BulkEngine e(register_engine);
  std::vector<Word> out(kWords);
  for (auto _ : state) {
    // The word type alone picks the bulk function, and if constexpr compiles just that branch, so
    // out.data() has the pointer type its function expects.
    if constexpr (sizeof(Word) == 8) {
      e.bulk.fill64(e.area, out.data(), out.size());
    } else {
      e.bulk.fill32(e.area, out.data(), out.size());
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWords));
  state.SetLabel(qv::simd_path_name(qv::simd_path()));
}

// A plain function gives BENCHMARK_CAPTURE a name to put before the case name, as in
// BM_RawWords64/FRY4X64, and receives the register function as its extra argument.
void BM_RawWords64(benchmark::State& state, qv::RegisterFn register_engine) {
  raw_words<uint64_t>(state, register_engine);
}
void BM_RawWords32(benchmark::State& state, qv::RegisterFn register_engine) {
  raw_words<uint32_t>(state, register_engine);
}

template <class Generator, class Word>
void BM_PeerRawWords(benchmark::State& state) {
  // The generator is default-constructed, which is why the peers below are wrapped in types that
  // fix their seeds.
  Generator g;
  std::vector<Word> out(kWords);
  for (auto _ : state) {
    // Word should match the generator's output width: the cast would drop the high half of a
    // 64-bit output stored as uint32_t, and a 32-bit output stored as uint64_t would leave the
    // upper half zero.
    for (Word& word : out)
      word = static_cast<Word>(g());
    benchmark::DoNotOptimize(out.data());
    // With the address exposed above, this makes the compiler assume the buffer is read, so stores
    // from an inlined generator cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWords));
}

template <class Cipher>
using Threefry = qvbench::BufferedThreefry<Cipher, 5489>;

struct PcgCpp64 : pcg64_once_insecure {
  PcgCpp64() : pcg64_once_insecure(5489, 12345) {}
};
struct BoostMt32 : boost::random::mt19937 {
  BoostMt32() : boost::random::mt19937(5489u) {}
};
struct BoostMt64 : boost::random::mt19937_64 {
  BoostMt64() : boost::random::mt19937_64(5489u) {}
};

// Each engine is followed by its peer at the same word width. The engine's name appears in both
// benchmark names, so a filter such as FRY2X32 selects the pair.
BENCHMARK_CAPTURE(BM_RawWords64, FRY4X64, qv::register_fry4x64);
BENCHMARK(BM_PeerRawWords<Threefry<r123::Threefry4x64>, uint64_t>)->Name("BM_PeerRawWords/FRY4X64/random123");
BENCHMARK_CAPTURE(BM_RawWords64, FRY2X64, qv::register_fry2x64);
BENCHMARK(BM_PeerRawWords<Threefry<r123::Threefry2x64>, uint64_t>)->Name("BM_PeerRawWords/FRY2X64/random123");
BENCHMARK_CAPTURE(BM_RawWords32, FRY2X32, qv::register_fry2x32);
BENCHMARK(BM_PeerRawWords<Threefry<r123::Threefry2x32>, uint32_t>)->Name("BM_PeerRawWords/FRY2X32/random123");
BENCHMARK_CAPTURE(BM_RawWords64, MT64, qv::register_mt64);
BENCHMARK(BM_PeerRawWords<BoostMt64, uint64_t>)->Name("BM_PeerRawWords/MT64/boost_mt19937_64");
BENCHMARK_CAPTURE(BM_RawWords64, PCG64I, qv::register_pcg64i);
BENCHMARK(BM_PeerRawWords<PcgCpp64, uint64_t>)->Name("BM_PeerRawWords/PCG64I/pcg-cpp");
BENCHMARK_CAPTURE(BM_RawWords32, MT32, qv::register_mt32);
BENCHMARK(BM_PeerRawWords<BoostMt32, uint32_t>)->Name("BM_PeerRawWords/MT32/boost_mt19937");

}  // namespace
