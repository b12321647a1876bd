// Seed slots over each engine's integer seeding, instantiated per row of the engine table.
#include "stream/seed_slots.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/missing_value.h"
#include "stream/auto_seed.h"

namespace qv {
namespace {

constexpr double kTwoPow63 = 0x1p63;
constexpr double kTwoPow64 = 0x1p64;

uint64_t automatic_seed(int32_t seed_bits) {
  return seed_bits > 32 ? auto_seed64() : auto_seed32();
}

// A mapped seed (a whole number in [0, 2^64)) as an unsigned integer; values from 2^63 up are
// converted as unsigned.
uint64_t whole_double_to_seed(double mapped) {
  if (mapped >= kTwoPow63) return static_cast<uint64_t>(mapped - kTwoPow63) + (uint64_t{1} << 63);
  return static_cast<uint64_t>(mapped);
}

// The engine of table row Row: its integer seeding (SeedState seeds the state from an integer exactly as
// the engine's integer seeding does, but without its zero test) and its name for the messages of an
// automatic seed.
template <size_t Row>
inline constexpr SeedStateFn kSeedState = kEngineTable[Row].seed_state;
template <size_t Row>
const char16_t* engine_label() {
  return kEngineTable[Row].names[0];
}

// The seed slot of table row Row for a Value: value as the seed (a 64-bit value for an engine with a
// 32-bit native seed folds its halves together; equal halves fold to 0, which stays the seed), and for
// 0 an automatic seed of the engine's native width. Returns 2 where Value is the native width, else 1.
template <size_t Row, class Value>
int32_t seed_slot(void* state, Value value) {
  constexpr bool native64 = kEngineTable[Row].values->seed_bits > 32;
  constexpr bool value64 = sizeof(Value) == 8;
  uint64_t seed = value;
  if constexpr (value64 && !native64)
    seed = static_cast<uint32_t>(value) ^ static_cast<uint32_t>(value >> 32);
  if (value == 0) seed = native64 ? auto_seed64(engine_label<Row>()) : auto_seed32(engine_label<Row>());
  kSeedState<Row>(state, seed);
  return value64 == native64 ? 2 : 1;
}

template <size_t Row>
int32_t seed_double(void* state, double value) {
  constexpr const EngineRegistration& values = *kEngineTable[Row].values;
  kSeedState<Row>(state, seed_from_double(value, values.seed_bits, values.max_seed));
  return 1;
}

template <size_t Row>
void install_row_seed_slots(RngMethod* method) {
  constexpr const EngineEntry& engine = kEngineTable[Row];
  if constexpr (engine.values->seed_bits != 0) {  // the hardware engine takes no seed
    method->seed32 = seed_slot<Row, uint32_t>;
    method->seed64 = seed_slot<Row, uint64_t>;
    method->seed_double = seed_double<Row>;
  }
}

using InstallFn = void (*)(RngMethod* method);

template <size_t... Rows>
constexpr auto seed_slot_installers(std::index_sequence<Rows...>) {
  return std::array<InstallFn, sizeof...(Rows)>{install_row_seed_slots<Rows>...};
}

constexpr auto kInstallers = seed_slot_installers(std::make_index_sequence<kEngineCount>());

}  // namespace

void register_engine(RngMethod* method, int32_t engine, uint64_t stream_flags) {
  if (engine < 0 || engine >= kEngineCount) engine = kDefaultEngine;
  kEngineTable[engine].register_engine(method, stream_flags);
  kInstallers[engine](method);
}

void install_seed_slots(RngMethod* method, RegisterFn registration) {
  const int32_t engine = engine_index(registration);
  if (engine >= 0) kInstallers[engine](method);
}

void register_with_seeding(RngMethod* method, RegisterFn registration, uint64_t stream_flags) {
  registration(method, stream_flags);
  install_seed_slots(method, registration);
}

bool seed_state_exactly(const RngMethod* method, void* state, uint64_t seed) {
  const int32_t engine = engine_index(method->wide_name);
  if (engine < 0 || kEngineTable[engine].seed_state == nullptr) return false;
  kEngineTable[engine].seed_state(state, method->seed_bits > 32 ? seed : seed & 0xffffffffULL);
  return true;
}

uint64_t seed_from_double(double value, int32_t seed_bits, uint64_t max_seed) {
  if (is_missing_value(value)) value = 0;
  if (value <= 0) return automatic_seed(seed_bits);
  const double mapped = map_seed(value, max_seed);
  // The mapping gives NaN and infinity fixed seeds from their fraction bits; the guard stays for a
  // mapping that left its range.
  if (!(mapped >= 0 && mapped < kTwoPow64)) return automatic_seed(seed_bits);
  const uint64_t seed = whole_double_to_seed(mapped);
  return seed_bits > 32 ? seed : seed & 0xffffffffULL;
}

}  // namespace qv
