// The engines in one table: each one's registration values, registration routine, integer
// seeding, and the names users select it by (its own name first, then its aliases). Method selection,
// `qvrand methods`, the tests, benchmarks, fuzz targets and the statistical script take their lists of
// engines and names from here. Adding an engine is its source file and one row.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engines/bulk.h"
#include "engines/registration_values.h"
#include "engines/rng_method.h"
#include "engines/state_layout.h"

namespace qv {

// Seeds an engine's state from an integer, without a zero test: the stream decides what a zero seed
// means (see stream/seed_slots.h).
using SeedStateFn = void (*)(void* state, uint64_t seed);

// What each engine's source defines: its registration routine register_<engine>, its integer seeding
// seed_state_<engine>, its bulk draws kBulk<Engine> and its state layout kState<Engine>, declared by one
// line per engine. MT1998 and MTHYBRID define only the first two (they share MT32's draws and layout);
// the hardware engine has no integer seeding.
#define QV_ENGINE_ROUTINES(engine)                                  \
  void register_##engine(RngMethod* method, uint64_t stream_flags); \
  void seed_state_##engine(void* state, uint64_t seed)
#define QV_ENGINE(engine, Engine)        \
  QV_ENGINE_ROUTINES(engine);            \
  extern const BulkMethod kBulk##Engine; \
  extern const StateLayout kState##Engine

QV_ENGINE(xor64, Xor64);
QV_ENGINE(xor128, Xor128);
QV_ENGINE(xor1024, Xor1024);
QV_ENGINE(xor4096, Xor4096);
QV_ENGINE(xorgens, Xorgens);
QV_ENGINE(fry2x32, Fry2x32);
QV_ENGINE(fry2x64, Fry2x64);
QV_ENGINE(fry4x64, Fry4x64);
QV_ENGINE(subkey32, Subkey32);
QV_ENGINE(subkey64, Subkey64);
QV_ENGINE(ranuni, Ranuni);
QV_ENGINE(pcg32i, Pcg32i);
QV_ENGINE(pcg64i, Pcg64i);
QV_ENGINE(mh3, Mh3);
QV_ENGINE_ROUTINES(mt1998);
QV_ENGINE(mt32, Mt32);
QV_ENGINE(mt64, Mt64);
QV_ENGINE_ROUTINES(mthybrid);
void register_rdrand(RngMethod* method, uint64_t stream_flags);
extern const BulkMethod kBulkRdrand;
extern const StateLayout kStateRdrand;

#undef QV_ENGINE
#undef QV_ENGINE_ROUTINES

inline constexpr int kMaxEngineNames = 5;

struct EngineEntry {
  const EngineRegistration* values;
  RegisterFn register_engine;              // fills the record except the seed slots
  SeedStateFn seed_state;                  // null for the hardware engine (seed_bits 0): no seed
  const BulkMethod* bulk;                  // the engine's bulk draws
  const StateLayout* state;                // its state fields and the check of a state read back
  const char16_t* names[kMaxEngineNames];  // upper case, as users write them; unused entries null
};

// The row of an engine whose source defines all four (QV_ENGINE), then its names.
#define QV_ENGINE_ROW(engine, Engine, ...)                                                               \
  {                                                                                                      \
    &registration::k##Engine, register_##engine, seed_state_##engine, &kBulk##Engine, &kState##Engine, { \
      __VA_ARGS__                                                                                        \
    }                                                                                                    \
  }
// The row of a Mersenne Twister variant that draws as MT32 does (QV_ENGINE_ROUTINES).
#define QV_MT32_VARIANT_ROW(engine, Engine, ...)                                                 \
  {                                                                                              \
    &registration::k##Engine, register_##engine, seed_state_##engine, &kBulkMt32, &kStateMt32, { \
      __VA_ARGS__                                                                                \
    }                                                                                            \
  }

inline constexpr EngineEntry kEngineTable[] = {
    QV_ENGINE_ROW(xor64, Xor64, u"XOR64"),
    QV_ENGINE_ROW(xor128, Xor128, u"XOR128"),
    QV_ENGINE_ROW(xor1024, Xor1024, u"XOR1024"),
    QV_ENGINE_ROW(xor4096, Xor4096, u"XOR4096"),
    QV_ENGINE_ROW(xorgens, Xorgens, u"XORGENS"),
    QV_ENGINE_ROW(fry2x32, Fry2x32, u"FRY2X32", u"THREEFRY2X32"),
    QV_ENGINE_ROW(fry2x64, Fry2x64, u"FRY2X64", u"TF2", u"THREEFRY2X64"),
    QV_ENGINE_ROW(fry4x64, Fry4x64, u"FRY4X64", u"TF", u"TF4", u"THREEFRY", u"THREEFRY4X64"),
    QV_ENGINE_ROW(subkey32, Subkey32, u"SUBKEY32"),
    QV_ENGINE_ROW(subkey64, Subkey64, u"SUBKEY64"),
    QV_ENGINE_ROW(ranuni, Ranuni, u"RANUNI"),
    QV_ENGINE_ROW(pcg32i, Pcg32i, u"PCG32I"),
    QV_ENGINE_ROW(pcg64i, Pcg64i, u"PCG64I", u"PCG"),
    QV_ENGINE_ROW(mh3, Mh3, u"MH3"),
    QV_MT32_VARIANT_ROW(mt1998, Mt1998, u"MT1998"),
    QV_ENGINE_ROW(mt32, Mt32, u"MT32", u"MT2002"),
    QV_ENGINE_ROW(mt64, Mt64, u"MT64", u"MT"),
    QV_MT32_VARIANT_ROW(mthybrid, Mthybrid, u"MTHYBRID"),
    // The hardware engine: no integer seeding.
    {&registration::kRdrand,
     register_rdrand,
     nullptr,
     &kBulkRdrand,
     &kStateRdrand,
     {u"RDRAND", u"HARD", u"HARDWARE", u"TRNG"}},
};

#undef QV_MT32_VARIANT_ROW
#undef QV_ENGINE_ROW

inline constexpr int32_t kEngineCount = static_cast<int32_t>(sizeof kEngineTable / sizeof kEngineTable[0]);

// The row of the engine registered by `registration`, or -1.
constexpr int32_t engine_index(RegisterFn registration) {
  for (int32_t i = 0; i < kEngineCount; ++i)
    if (kEngineTable[i].register_engine == registration) return i;
  return -1;
}

// The row of the engine whose own (first) name is `name`, or -1.
constexpr int32_t engine_index(const char16_t* name) {
  for (int32_t i = 0; i < kEngineCount; ++i) {
    const char16_t* own = kEngineTable[i].names[0];
    int32_t k = 0;
    while (own[k] != 0 && own[k] == name[k])
      ++k;
    if (own[k] == 0 && name[k] == 0) return i;
  }
  return -1;
}

// Each row's own name as a registered record holds it: sixteen units, zero after the name.
inline constexpr int32_t kRecordNameUnits = 16;
struct RecordName {
  char16_t units[kRecordNameUnits];
};
static_assert(sizeof(RecordName) == sizeof(RngMethod::wide_name));
inline constexpr size_t kRecordNameWords = sizeof(RecordName) / sizeof(uint64_t);

// The name's units as little-endian words, as a record's bytes read them.
constexpr std::array<uint64_t, kRecordNameWords> record_name_words(const char16_t* name) {
  std::array<uint64_t, kRecordNameWords> words{};
  for (int32_t k = 0; name[k] != 0 && k < kRecordNameUnits; ++k)
    words[k / 4] |= uint64_t{name[k]} << (16 * (k % 4));
  return words;
}

// A hash of a name's first eight units (its first two words) into 2^bits buckets, one multiply deep: the
// rows' own names and the folded aliases of method selection are found through it, collisions taking
// the next free bucket.
constexpr size_t name_bucket(uint64_t first, uint64_t second, int bits) {
  return static_cast<size_t>(((first + (second << 7) + (second >> 29)) * 0x9E3779B97F4A7C15ULL) >>
                             (64 - bits));
}

// The rows' own names, in a table twice their count at least.
inline constexpr int kRowBucketBits = 6;
inline constexpr size_t kRowBucketCount = size_t{1} << kRowBucketBits;
static_assert(2 * kEngineCount <= static_cast<int32_t>(kRowBucketCount));
constexpr size_t row_bucket(uint64_t first, uint64_t second) {
  return name_bucket(first, second, kRowBucketBits);
}

struct RowBuckets {
  std::array<std::array<uint64_t, kRecordNameWords>, kEngineCount> names;
  std::array<int8_t, kRowBucketCount> rows;  // -1: a free bucket
};

inline constexpr RowBuckets kRowBuckets = [] {
  RowBuckets buckets{};
  for (int8_t& row : buckets.rows)
    row = -1;
  for (int32_t i = 0; i < kEngineCount; ++i) {
    buckets.names[i] = record_name_words(kEngineTable[i].names[0]);
    size_t bucket = row_bucket(buckets.names[i][0], buckets.names[i][1]);
    while (buckets.rows[bucket] >= 0)
      bucket = (bucket + 1) % kRowBucketCount;
    buckets.rows[bucket] = static_cast<int8_t>(i);
  }
  return buckets;
}();

// The row of the engine whose registration filled the record (its wide name, zero after the name, is
// one row's own), or -1: engine_index(method.wide_name) in a few compares. The name is read in two
// 16-byte pieces and hashed from registers: the record was often just copied in such pieces.
inline int32_t engine_row(const RngMethod& method) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(method.wide_name));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(method.wide_name + 8));
  const uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(low));
  const uint64_t second = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(low, low)));
  for (size_t bucket = row_bucket(first, second);; bucket = (bucket + 1) % kRowBucketCount) {
    const int32_t row = kRowBuckets.rows[bucket];
    if (row < 0) return -1;
    const auto* own = reinterpret_cast<const __m128i*>(kRowBuckets.names[row].data());
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(low, _mm_loadu_si128(own)),
                                       _mm_cmpeq_epi8(high, _mm_loadu_si128(own + 1)));
    if (_mm_movemask_epi8(same) == 0xffff) return row;
  }
}

// The default method of every use but Dask: the host's own default, so that a stream without a method
// gives what the host's routines give.
inline constexpr int32_t kDefaultEngine = engine_index(u"MTHYBRID");
static_assert(kDefaultEngine >= 0, "the default engine has a row");
// Dask's default: a Generator's calls and their blocks are children of one key, so its engine needs a
// key space that holds calls x blocks without collisions (64-bit keys: 2^32 calls of 2^32 blocks each),
// keys that give independent sequences (a block cipher's keys), and O(1) seeking within a block.
inline constexpr int32_t kDaskDefaultEngine = engine_index(u"FRY4X64");
static_assert(kDaskDefaultEngine >= 0, "Dask's default engine has a row");

// The order rule of the table: the engines that take a seed come first and the hardware engine, which
// takes none (no seed bits, no integer seeding), stands last, so that rows 0 .. kSeededEngineCount - 1
// are exactly the reproducible engines (the seed fuzzing and the known-answer tables rely on it).
inline constexpr int32_t kSeededEngineCount = kEngineCount - 1;

constexpr bool seeded_engines_come_first() {
  for (int32_t i = 0; i < kEngineCount; ++i) {
    // Seed bits only: comparing a function's address with null is not a constant expression in every
    // build (GCC's sanitizer builds refuse it).
    const bool seeded = kEngineTable[i].values->seed_bits != 0;
    if (seeded != (i < kSeededEngineCount)) return false;
  }
  return true;
}
static_assert(seeded_engines_come_first(),
              "every engine but the last takes a seed; the hardware engine is last");
static_assert(engine_index(u"RDRAND") == kEngineCount - 1, "the hardware engine is last");

}  // namespace qv
